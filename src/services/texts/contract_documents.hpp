#pragma once
// French texts of the contract documents (commands/contract_documents).

#include <string_view>

namespace fw {

inline constexpr std::string_view kInvalidEntityTypeText = "Type d'entité invalide";

// The entity a document is attached to, not found or of another owner; the
// building's and the lease's refusals are shared (texts/shared.hpp).
inline constexpr std::string_view kDocumentLotNotFoundText = "Lot introuvable";
inline constexpr std::string_view kDocumentLotForbiddenText = "Accès non autorisé à ce lot";
inline constexpr std::string_view kDocumentLocataireNotFoundText = "Locataire introuvable";
inline constexpr std::string_view kDocumentLocataireForbiddenText = "Accès non autorisé à ce locataire";
inline constexpr std::string_view kDocumentBailNotFoundText = "Bail introuvable";

}  // namespace fw
