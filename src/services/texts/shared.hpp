#pragma once
// French texts that several features answer with, each written once.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// An update form without the id of the row to change.
inline constexpr std::string_view kMissingUpdateIdText = "ID manquant pour la mise à jour";

// A trash entry whose row is no longer there: "Element introuvable : lot 12.".
inline std::string element_not_found_text(std::string_view entity_type, std::int64_t entity_id) {
  return "Element introuvable : " + std::string(entity_type) + " " + std::to_string(entity_id) + ".";
}

inline constexpr std::string_view kImmeubleIntrouvableText = "Immeuble introuvable";
inline constexpr std::string_view kImmeubleInterditText = "Accès non autorisé à cet immeuble";
inline constexpr std::string_view kBailInterditText = "Accès non autorisé à ce bail";
inline constexpr std::string_view kLotNotFoundText = "Lot introuvable pour le bailleur actif.";
inline constexpr std::string_view kLocataireIntrouvable = "Locataire introuvable pour le bailleur actif.";
// A receipt asked for by its id (to send, archive, open or delete) that is not the active owner's.
inline constexpr std::string_view kReceiptNotFoundText = "Quittance introuvable.";

// The sending commands check the settings before anything else.
inline constexpr std::string_view kSmtpServerUnsetText =
    "Serveur SMTP non renseigné — configurez SMTP dans les paramètres.";
inline constexpr std::string_view kSmtpCredentialsUnsetText =
    "Identifiants SMTP manquants — configurez SMTP dans les paramètres.";

// A batch with failures: "2 quittance(s) générée(s), 1 échec(s): locataire 7: …".
inline std::string batch_failures_text(std::int64_t succeeded, std::string_view done,
                                       const std::vector<std::string>& failures) {
  return fmt::format("{} {}, {} échec(s): {}", succeeded, done, failures.size(), fmt::join(failures, " | "));
}

}  // namespace fw
