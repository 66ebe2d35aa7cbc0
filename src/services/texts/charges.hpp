/*
 * Holds the refusals for charges and their sharing between lots, as constants where the sentence
 * is fixed and as a function where it quotes the rejected value. The checks themselves belong to
 * the callers.
 */
#pragma once
// French texts of the recoverable charges and their regularisation (commands/charges).

#include <string>
#include <string_view>

namespace fw {

// One answer for two cases, a lease that does not exist and one whose tenant was deleted.
inline constexpr std::string_view kLeaseNotFoundText =
    "Le bail sélectionné est introuvable ou rattaché à un locataire supprimé.";
inline constexpr std::string_view kLeaseLotNotFoundText = "Le lot du bail est introuvable ou supprimé.";
inline constexpr std::string_view kLeaseWithoutLotText = "Le bail sélectionné doit être rattaché à un lot actif.";
// The ratio is a fraction, so a quarter is 0.25 and not 25.
inline constexpr std::string_view kRatioText = "Le ratio récupérable doit être compris entre 0 et 1.";
inline constexpr std::string_view kNoLiveLotText = "Aucun lot actif trouvé pour cet immeuble.";
inline constexpr std::string_view kSharingKeyText = "Impossible de calculer la clé de répartition des lots.";
inline constexpr std::string_view kLeaseLotWithoutKeyText = "Le lot du bail n'a pas de clé de répartition exploitable.";
inline constexpr std::string_view kPeriodStartInvalidText =
    "La date de début est invalide (format attendu YYYY-MM-DD).";
inline constexpr std::string_view kPeriodEndInvalidText = "La date de fin est invalide (format attendu YYYY-MM-DD).";
inline constexpr std::string_view kPeriodReversedText = "La date de début doit précéder la date de fin.";

// The date is quoted as received, since it may not parse; the copy into std::string is what lets
// it be joined with +.
inline std::string invalid_invoice_date_text(std::string_view invoice_date) {
  return "Date de facture invalide : " + std::string(invoice_date) + " (format attendu AAAA-MM-JJ).";
}

}  // namespace fw
