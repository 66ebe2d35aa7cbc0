#pragma once
// French texts of the stored documents (commands/documents, work_documents, contract_documents;
// services/document_store).

#include <string_view>

namespace fw {

inline constexpr std::string_view kSourceNotFoundText = "Le fichier source est introuvable.";
inline constexpr std::string_view kSourceNotRegularText = "Le fichier source n'est pas un fichier ordinaire.";
inline constexpr std::string_view kSourceTooLargeText = "Le fichier source dépasse la taille maximale (100 Mo).";

}  // namespace fw
