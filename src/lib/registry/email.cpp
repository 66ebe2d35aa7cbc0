/*
 * Registers the commands that send quittances by e-mail.
 */
#include "commands/email.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_email_commands(CommandTable& table) {
  table.add("send_quittance_email", &send_quittance_email, {"quittanceId"});
  table.add("send_all_ready_quittances", &send_all_ready_quittances);
  // Both commands wait on a mail server, so both rows are marked for the worker's second thread.
  table.run_apart("send_quittance_email");
  table.run_apart("send_all_ready_quittances");
}

}  // namespace fw
