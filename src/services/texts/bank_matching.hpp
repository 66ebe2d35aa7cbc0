#pragma once
// French texts of the bank matching (commands/bank_matching); the lot not found is shared (texts/shared.hpp).

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kEmptyRuleKeyword = "Le mot-clé de la règle est vide.";
inline constexpr std::string_view kRuleExists = "Cette règle existe déjà.";
inline constexpr std::string_view kBankTxnNotFoundText = "Transaction bancaire introuvable.";
inline constexpr std::string_view kRuleNotFoundText = "Règle introuvable.";

inline std::string unreadable_txn_date_text(std::string_view txn_date) {
  return "Date de transaction illisible : " + std::string(txn_date) + ".";
}

// The note of a transaction a matching rule assigned.
inline constexpr std::string_view kRuleNote = "Affecte par regle";

// Why a transaction has its matched status, as the bank page explains it.
inline constexpr std::string_view kReasonRentPaid = "Rapprochement loyer detecte (locataire + mois + montant).";
inline constexpr std::string_view kReasonPartialPayment =
    "Paiement partiel detecte: le montant recu reste inferieur au montant attendu.";
inline constexpr std::string_view kReasonRentGap =
    "Ecart de montant detecte: le montant recu est superieur au montant attendu.";
inline constexpr std::string_view kReasonMatchedManual = "Association manuelle enregistree par l'utilisateur.";
inline constexpr std::string_view kReasonChargeDetected =
    "Mots-cles de charge detectes dans le libelle ou via regle active.";
inline constexpr std::string_view kReasonDuplicate = "Transaction en doublon detectee via empreinte unique.";
inline constexpr std::string_view kReasonIgnored = "Transaction explicitement ignoree.";
inline constexpr std::string_view kReasonMatched = "Rapprochement historique sur montant.";
inline constexpr std::string_view kReasonUnrecognized = "Aucun rapprochement automatique pertinent.";
inline constexpr std::string_view kReasonToCheck = "Transaction a verifier manuellement.";

}  // namespace fw
