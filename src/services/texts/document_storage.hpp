#pragma once
// French texts of the documents folder (commands/document_storage).

#include <string_view>

namespace fw {

inline constexpr std::string_view kDocumentsDirNotAbsolute = "Le dossier des documents doit être un chemin absolu.";

}  // namespace fw
