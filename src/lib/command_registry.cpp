// The program's command table: every feature adds its rows here.

#include "lib/command_table.hpp"

namespace fw {

void register_owner_commands(CommandTable& table);
void register_audit_commands(CommandTable& table);
void register_backup_commands(CommandTable& table);
void register_bailleur_commands(CommandTable& table);
void register_document_storage_commands(CommandTable& table);
void register_configuration_commands(CommandTable& table);
void register_app_commands(CommandTable& table);
void register_quittance_commands(CommandTable& table);
void register_email_commands(CommandTable& table);
void register_loyer_commands(CommandTable& table);
void register_payment_history_commands(CommandTable& table);
void register_import_commands(CommandTable& table);
void register_picker_commands(CommandTable& table);
void register_immeuble_commands(CommandTable& table);
void register_lot_commands(CommandTable& table);
void register_locataire_commands(CommandTable& table);
void register_bail_commands(CommandTable& table);

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    register_app_commands(t);
    register_picker_commands(t);
    register_owner_commands(t);
    register_audit_commands(t);
    register_backup_commands(t);
    register_bailleur_commands(t);
    register_document_storage_commands(t);
    register_configuration_commands(t);
    register_immeuble_commands(t);
    register_lot_commands(t);
    register_locataire_commands(t);
    register_bail_commands(t);
    register_loyer_commands(t);
    register_payment_history_commands(t);
    register_import_commands(t);
    register_quittance_commands(t);
    register_email_commands(t);
    return t;
  }();
  return table;
}

}  // namespace fw
