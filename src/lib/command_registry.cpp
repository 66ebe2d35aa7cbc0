// The program's command table, built once from every feature's rows.

#include "lib/registry/registry.hpp"

namespace fw {

// Hands an empty table to one registration function per feature, then keeps the result for the
// life of the process and returns the same reference to each caller. The first call does the work,
// and C++ makes concurrent first callers wait until it is finished. Callers get it as const, so
// rows can be added or marked only inside these functions.
const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    // A name that two features both pass to add or add_stateless ends the process here, whichever
    // comes first.
    register_app_commands(t);
    register_pickers_commands(t);
    register_owners_commands(t);
    register_trash_commands(t);
    register_audit_commands(t);
    register_backup_commands(t);
    register_bailleur_commands(t);
    register_smtp_commands(t);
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
    register_travaux_commands(t);
    register_artisan_commands(t);
    register_work_documents_commands(t);
    register_documents_commands(t);
    register_contract_documents_commands(t);
    register_charges_commands(t);
    register_bank_commands(t);
    register_bank_matching_commands(t);
    register_irl_commands(t);
    register_calendar_commands(t);
    register_annual_report_commands(t);
    register_cashflow_commands(t);
    register_investment_commands(t);
    register_dashboard_commands(t);
    register_onboarding_commands(t);
    register_updates_commands(t);
    register_demo_data_commands(t);
    register_arrears_commands(t);
    return t;
  }();
  return table;
}

}  // namespace fw
