/*
 * Declares one registration function per command group, all filling the same table. Each is
 * defined in a file of its own beside this header, where it gives a command its name, handler and
 * keys. The dispatcher later looks the name up in the table and calls the row's wrapper with the
 * arguments and, if the row takes it, the state. A new group needs a declaration here, a
 * definition, and a call from the code that fills the table.
 */
#pragma once
// Each feature adds its command rows to the table; the keys name the arguments
// in parameter order.

#include "lib/command_table.hpp"

namespace fw {

void register_app_commands(CommandTable& table);
void register_pickers_commands(CommandTable& table);
void register_owners_commands(CommandTable& table);
void register_trash_commands(CommandTable& table);
void register_audit_commands(CommandTable& table);
void register_backup_commands(CommandTable& table);
void register_bailleur_commands(CommandTable& table);
void register_smtp_commands(CommandTable& table);
void register_document_storage_commands(CommandTable& table);
void register_configuration_commands(CommandTable& table);
void register_immeuble_commands(CommandTable& table);
void register_lot_commands(CommandTable& table);
void register_locataire_commands(CommandTable& table);
void register_bail_commands(CommandTable& table);
void register_loyer_commands(CommandTable& table);
void register_payment_history_commands(CommandTable& table);
void register_import_commands(CommandTable& table);
void register_quittance_commands(CommandTable& table);
// This group and arrears are the ones that mark rows to run on the worker's second thread.
void register_email_commands(CommandTable& table);
void register_travaux_commands(CommandTable& table);
void register_artisan_commands(CommandTable& table);
void register_work_documents_commands(CommandTable& table);
void register_documents_commands(CommandTable& table);
void register_contract_documents_commands(CommandTable& table);
void register_charges_commands(CommandTable& table);
void register_bank_commands(CommandTable& table);
void register_bank_matching_commands(CommandTable& table);
void register_irl_commands(CommandTable& table);
void register_calendar_commands(CommandTable& table);
void register_annual_report_commands(CommandTable& table);
void register_cashflow_commands(CommandTable& table);
void register_investment_commands(CommandTable& table);
void register_dashboard_commands(CommandTable& table);
void register_onboarding_commands(CommandTable& table);
void register_updates_commands(CommandTable& table);
void register_demo_data_commands(CommandTable& table);
void register_arrears_commands(CommandTable& table);

}  // namespace fw
