/*
 * Registers reading and saving the SMTP settings; the save takes clearPassword beside config.
 */
#include "commands/smtp.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_smtp_commands(CommandTable& table) {
  table.add("get_smtp_config", &get_smtp_config);
  table.add("save_smtp_config", &save_smtp_config, {"config", "clearPassword"});
}

}  // namespace fw
