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

// A message that was not sent, named by its tenant and its month ("mars 2026").
inline std::string mail_not_sent_text(std::string_view nom, std::string_view month_label, std::string_view reason) {
  return fmt::format("Envoi à {} ({}) impossible : {}", nom, month_label, reason);
}
// The messages of a batch left untried once the server failed to connect or to answer in time.
inline constexpr std::string_view kServerSilentText = "serveur sans réponse";
inline constexpr std::string_view kTenantEmailUnsetText = "Email du locataire non renseigné";
inline std::string recipient_invalid_text(std::string_view reason) {
  return fmt::format("Adresse destinataire invalide: {}", reason);
}
inline std::string smtp_error_text(std::string_view message) { return fmt::format("Erreur SMTP : {}", message); }
inline std::string smtp_error_text(std::string_view message, std::string_view cause) {
  return fmt::format("Erreur SMTP : {} (cause: {})", message, cause);
}

// A batch with failures: "2 quittance(s) générée(s), 1 échec(s): locataire 7: …".
inline std::string batch_failures_text(std::int64_t succeeded, std::string_view done,
                                       const std::vector<std::string>& failures) {
  return fmt::format("{} {}, {} échec(s): {}", succeeded, done, failures.size(), fmt::join(failures, " | "));
}

}  // namespace fw
