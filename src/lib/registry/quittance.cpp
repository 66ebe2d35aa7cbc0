/*
 * Registers the quittance commands, from listing and generating to archiving and opening. Those on
 * one existing quittance are keyed by id; generating has no id yet and takes locataireId and mois,
 * or mois alone for all locataires.
 */
#include "commands/quittance.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_quittance_commands(CommandTable& table) {
  table.add("list_quittances", &list_quittances, {"locataireId", "annee"});
  table.add("set_quittance_state", &set_quittance_state, {"id", "code"});
  table.add("delete_quittance", &delete_quittance, {"id"});
  table.add("archive_quittance", &archive_quittance, {"id"});
  table.add("open_pdf", &open_pdf, {"id"});
  table.add("open_quittances_folder", &open_quittances_folder);
  table.add("generate_quittance", &generate_quittance, {"locataireId", "mois"});
  table.add("generate_all_locataires_for_mois", &generate_all_locataires_for_mois, {"mois"});
}

}  // namespace fw
