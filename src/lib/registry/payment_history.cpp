/*
 * Registers the payment history query, asked for one locataireId and annee.
 */
#include "commands/payment_history.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_payment_history_commands(CommandTable& table) {
  table.add("get_payment_history", &get_payment_history, {"locataireId", "annee"});
}

}  // namespace fw
