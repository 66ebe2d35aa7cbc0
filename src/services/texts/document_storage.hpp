#pragma once
// French texts of the documents folder (commands/document_storage; services/document_storage_service).

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kDocumentsDirNotAbsolute = "Le dossier des documents doit être un chemin absolu.";

// A path read back from the database that names something other than a file
// filed in its own folder under a documents folder of the program's.
inline std::string stored_file_refused_text(std::string_view path) {
  return fmt::format("Fichier refusé : « {} » n'est pas à sa place dans le dossier des documents ; rien n'a été fait.",
                     path);
}

}  // namespace fw
