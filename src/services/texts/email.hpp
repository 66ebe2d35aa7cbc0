#pragma once
// French texts of sending the receipts by e-mail (commands/email).

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kPdfNotGeneratedText = "PDF non généré pour cette quittance";
inline constexpr std::string_view kSmtpServerUnsetShortText = "Serveur SMTP non renseigné";
inline constexpr std::string_view kSmtpUserUnsetText = "Utilisateur SMTP non renseigné";
inline constexpr std::string_view kSmtpPasswordUnsetText = "Mot de passe SMTP non renseigné";

inline std::string read_pdf_failed_text(std::string_view reason) {
  return fmt::format("Impossible de lire le PDF : {}", reason);
}
inline std::string receipt_sender_invalid_text(std::string_view reason) {
  return fmt::format("Adresse expediteur invalide: {}", reason);
}
inline std::string smtp_user_invalid_text(std::string_view reason) {
  return fmt::format("Utilisateur SMTP invalide: {}", reason);
}

// The built-in subject and body: a month with a remainder gets a receipt ("reçu"), not a quittance.
inline std::string receipt_mail_subject(bool paid_in_full, std::string_view month_label) {
  return fmt::format("{} de loyer - {}", paid_in_full ? "Quittance" : "Reçu", month_label);
}
inline std::string receipt_mail_body(bool paid_in_full, std::string_view month_label, std::string_view from_label) {
  return fmt::format(
      "Bonjour,\n\nVeuillez trouver ci-joint votre {} de loyer du mois de {}.\n\n"
      "Cordialement,\n{}",
      paid_in_full ? "quittance" : "reçu", month_label, from_label);
}

// The batch of receipts sent, one per receipt.
inline constexpr std::string_view kEmailsSentText = "email(s) envoyé(s)";

// Delivered, but the receipt's state could not be written.
inline std::string receipt_not_marked_text(std::string_view nom, std::string_view month_label,
                                           std::string_view reason) {
  return fmt::format("Quittance envoyée à {} ({}) mais non marquée envoyée : {}", nom, month_label, reason);
}

}  // namespace fw
