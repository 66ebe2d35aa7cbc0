/*
 * Gives the fixed messages as string_view constants over literals and builds the others with fmt
 * where a value has to be inserted; those functions return a string that owns its text. Some
 * messages are made from others: kNewlineRefused ends the credentials, header and attachment
 * refusals, and kMessagePrepareFailedText opens the detailed preparation failure. A change to
 * either constant therefore changes every text built on it.
 */
#pragma once
// French texts of the SMTP settings, the SMTP client and its password key (commands/smtp,
// services/smtp_client, services/smtp_crypto).

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kSmtpPasswordClearAndTypeText =
    "Mot de passe SMTP : saisissez un nouveau mot de passe ou effacez l'ancien, pas les deux.";

// Why an address or a mailbox is refused.
inline constexpr std::string_view kNewlineRefused = "retour à la ligne interdit";
inline constexpr std::string_view kEmptyAddressText = "adresse vide";
inline constexpr std::string_view kMissingClosingBracketText = "chevron fermant manquant";
inline constexpr std::string_view kMissingOpeningBracketText = "chevron ouvrant manquant";
inline constexpr std::string_view kBadQuotedNameText = "nom entre guillemets mal formé";
inline constexpr std::string_view kBadDisplayNameText = "nom d'affichage invalide";
inline std::string missing_at_sign_text(std::string_view address) {
  return fmt::format("arobase manquante dans « {} »", address);
}
inline std::string bad_local_part_text(std::string_view address) {
  return fmt::format("partie locale invalide dans « {} »", address);
}
inline std::string bad_domain_text(std::string_view address) {
  return fmt::format("domaine invalide dans « {} »", address);
}

// The account and the message, refused before any connection.
inline std::string smtp_credentials_invalid_text() {
  // Gives only the reason: the refused user name or password is not repeated in the text.
  return fmt::format("Identifiants SMTP invalides : {}", kNewlineRefused);
}
inline std::string smtp_server_invalid_text(std::string_view host) {
  return fmt::format("Serveur SMTP invalide : {}", host);
}
// `header` is put before "invalide", so it is the header's name: "Subject" gives "En-tête Subject
// invalide : retour à la ligne interdit".
inline std::string mail_header_invalid_text(std::string_view header) {
  return fmt::format("En-tête {} invalide : {}", header, kNewlineRefused);
}
inline std::string mail_attachment_invalid_text() { return fmt::format("Pièce jointe invalide : {}", kNewlineRefused); }
inline constexpr std::string_view kSmtpInitFailedText = "Impossible d'initialiser le client SMTP";
inline constexpr std::string_view kSmtpSetupFailedText = "Impossible de configurer le client SMTP";
inline constexpr std::string_view kMessageOutOfMemoryText = "Mémoire insuffisante pour préparer le message";
inline constexpr std::string_view kMessagePrepareFailedText = "Impossible de préparer le message";
inline constexpr std::string_view kMessageTextFailedText = "Impossible de préparer le texte du message";
inline constexpr std::string_view kAttachFailedText = "Impossible de joindre le fichier au message";
inline std::string message_prepare_failed_text(std::string_view reason) {
  return fmt::format("{} : {}", kMessagePrepareFailedText, reason);
}

// Our own deadlines, in seconds.
inline std::string send_deadline_text(long seconds) { return fmt::format("délai d'envoi dépassé ({} s)", seconds); }
// The unit is written in the text, so the caller must pass seconds: 30 gives "délai de connexion
// dépassé (30 s)".
inline std::string connect_deadline_text(long seconds) {
  return fmt::format("délai de connexion dépassé ({} s)", seconds);
}

// The key that encrypts the stored SMTP password.
inline std::string smtp_key_unreadable_text(std::string_view path, std::string_view reason) {
  // Both parameters have the same type, so swapping path and reason would still compile; the path
  // goes in the brackets.
  return fmt::format("Clé SMTP illisible ({}) : {}", path, reason);
}
inline std::string smtp_key_invalid_text(std::string_view path) { return fmt::format("Clé SMTP invalide : {}", path); }
// A password encrypted with a lost key cannot be read back, which is why this text asks for it to
// be typed again.
inline std::string smtp_key_missing_text(std::string_view path) {
  return fmt::format("Clé SMTP introuvable ({}) : ressaisissez le mot de passe SMTP.", path);
}
inline std::string smtp_key_create_failed_text(std::string_view reason) {
  return fmt::format("Impossible de créer la clé SMTP : {}", reason);
}

}  // namespace fw
