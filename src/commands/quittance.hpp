/*
 * Declares the receipt record and the commands that generate, mark, archive and delete receipts.
 * The state decides what is allowed: archiving accepts only ENVOYEE, while deleting refuses both
 * ENVOYEE and ARCHIVEE.
 */
#pragma once
// Rent receipts: the register of one receipt per tenant and month with its
// state, their generation as PDF files, and their archiving.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_state.hpp"
#include "services/receipt_service.hpp"
#include "util/record.hpp"

namespace fw {

struct Quittance {
  std::int64_t id = 0;
  std::int64_t locataire_id = 0;
  std::string loc_nom;
  std::string loc_email;
  std::string mois;
  std::optional<std::string> pdf_path;
  std::int64_t etat_id = 0;
  // Reads "?" when etat_id has no matching reference row.
  std::string etat_label;
  std::optional<std::string> date_gen;
  // Stamped each time set_quittance_state sets ENVOYEE; its other codes leave the date alone.
  std::optional<std::string> date_envoi;
  std::optional<std::string> date_archivage;
};
FW_RECORD(Quittance, id, locataire_id, loc_nom, loc_email, mois, pdf_path, etat_id, etat_label, date_gen, date_envoi,
          date_archivage)

Result<std::vector<Quittance>> list_quittances(AppState& state, std::optional<std::int64_t> locataire_id,
                                               std::optional<std::string> annee);
Result<void> set_quittance_state(AppState& state, std::int64_t id, std::string code);
Result<void> delete_quittance(AppState& state, std::int64_t id);
// Moves the PDF before updating the row; if the update fails, it tries to move the file back, as
// the row still names the old place.
Result<void> archive_quittance(AppState& state, std::int64_t id);
Result<std::optional<std::string>> open_pdf(AppState& state, std::int64_t id);
Result<void> open_quittances_folder(AppState& state);

Result<std::string> generate_quittance(AppState& state, std::int64_t locataire_id, std::string mois);
Result<std::int64_t> generate_all_locataires_for_mois(AppState& state, std::string mois);

}  // namespace fw
