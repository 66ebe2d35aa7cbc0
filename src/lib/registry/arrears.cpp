/*
 * Registers the arrears commands, from the case list to the reminder e-mails.
 */
#include "commands/arrears.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_arrears_commands(CommandTable& table) {
  table.add("list_arrears_cases", &list_arrears_cases);
  table.add("sync_arrears_from_loyers", &sync_arrears_from_loyers);
  table.add("generate_due_reminders", &generate_due_reminders);
  table.add("send_arrears_reminder_emails", &send_arrears_reminder_emails);
  // Sending waits on the mail server, so the worker's second thread runs it.
  table.run_apart("send_arrears_reminder_emails");
}

}  // namespace fw
