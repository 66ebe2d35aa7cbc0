/*
 * Gives the French wording for deleting, archiving and generating rent receipts. Fixed sentences
 * are constants; the functions insert a code, a folder or the reason handed to them.
 */
#pragma once
// French texts of the rent receipts (commands/quittance).

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace fw {

// Covers both the sent and the archived state, so the text does not tell which one blocked the
// deletion.
inline constexpr std::string_view kDeleteSentReceiptText = "Impossible de supprimer une quittance envoyée ou archivée";
inline constexpr std::string_view kArchiveUnsentReceiptText = "Seules les quittances envoyées peuvent être archivées";
inline constexpr std::string_view kNoFolderOpenerText = "Aucun programme pour ouvrir le dossier des quittances.";

inline std::string unknown_receipt_state_text(std::string_view code) {
  return fmt::format("Code état inconnu : {}", code);
}
inline std::string archive_failed_text(std::string_view reason) {
  return fmt::format("Impossible d'archiver la quittance : {}", reason);
}
// Adds the folder after the reason, in parentheses, for failures where the user needs to know the
// place.
inline std::string archive_folder_failed_text(std::string_view reason, std::string_view folder) {
  return fmt::format("Impossible d'archiver la quittance : {} ({})", reason, folder);
}

// The batch of receipts generated, one per tenant.
inline constexpr std::string_view kReceiptsGeneratedText = "quittance(s) générée(s)";
// Names the item in a batch's failure line, as in "locataire 7: …".
inline constexpr std::string_view kReceiptBatchItem = "locataire";

// A receipt's PDF not written; the writer's reason follows.
inline std::string pdf_generation_failed_text(std::string_view reason) {
  return fmt::format("Erreur génération PDF : {}", reason);
}

// The same text serves whether the owner or the rent is missing.
inline constexpr std::string_view kDonneesManquantes =
    "Impossible de générer la quittance : données manquantes (bailleur ou loyer).";

}  // namespace fw
