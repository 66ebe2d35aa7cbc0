#pragma once
// French texts of the arrears and their reminders (commands/arrears, services/arrears).

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// The steps of a reminder.
inline constexpr std::string_view kFirstReminderLabel = "1re relance";
inline constexpr std::string_view kSecondReminderLabel = "2e relance";
inline constexpr std::string_view kFormalNoticeLabel = "Mise en demeure";

// The reminder e-mail.
inline std::string reminder_mail_subject(std::string_view mois, std::string_view step, std::string_view nom) {
  return fmt::format("Impayé de loyer – {} – {} ({})", mois, step, nom);
}
inline std::string reminder_mail_body(std::string_view nom, std::string_view mois, std::string_view amount_due,
                                      std::string_view step) {
  return fmt::format(
      "Bonjour {},\n"
      "\n"
      "Nous vous contactons concernant un loyer impayé.\n"
      "\n"
      "Mois : {}\n"
      "Montant dû : {} €\n"
      "Étape : {}\n"
      "\n"
      "Nous vous remercions de bien vouloir régulariser cette situation dans les meilleurs délais.\n"
      "\n"
      "Cordialement,\n"
      "Gestion Fenwara",
      nom, mois, amount_due, step);
}

inline std::string reminder_sender_invalid_text(std::string_view reason) {
  return fmt::format("Adresse expéditeur invalide: {}", reason);
}
inline std::string reminder_smtp_sender_invalid_text(std::string_view reason) {
  return fmt::format("Expéditeur SMTP invalide: {}", reason);
}

// A reminder delivered whose state could not be written: left pending, it would go out again.
inline std::string reminder_not_marked_text(std::string_view nom, std::string_view month_label,
                                            std::string_view reason) {
  return fmt::format("Relance envoyée à {} ({}) mais non marquée envoyée: {}", nom, month_label, reason);
}
// The count of those sent, then one line per reminder not sent.
inline std::string reminders_partly_sent_text(std::int64_t sent, std::size_t failed, std::string_view lines) {
  return fmt::format("{} relance(s) envoyée(s), {} échec(s): {}", sent, failed, lines);
}

}  // namespace fw
