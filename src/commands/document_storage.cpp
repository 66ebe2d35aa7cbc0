#include "commands/document_storage.hpp"

#include <filesystem>

#include "services/config_store.hpp"
#include "services/document_storage_service.hpp"
#include "util/text.hpp"

namespace fw {

Result<std::optional<std::string>> get_document_storage_path(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(folder, read_documents_base_dir(*db));
  if (!folder) return std::optional<std::string>{};
  return std::optional<std::string>(folder->string());
}

Result<void> save_document_storage_path(AppState& state, std::optional<std::string> path) {
  const std::string folder = path ? trimmed(*path) : std::string();
  // A relative folder would follow the process's working folder: receipts
  // would land wherever the program happened to start.
  if (!folder.empty() && !std::filesystem::path(folder).is_absolute()) {
    return fail(std::string(kDocumentsDirNotAbsolute));
  }
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(put_config_value(*db, "documents_base_dir", folder));
  // The new folder in effect joins those in use from the moment it is chosen.
  FW_TRY(record_documents_folder_in_effect(*db, state.default_documents_dir));
  return tx.commit();
}

Result<std::string> get_effective_document_storage_path(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(folder, resolve_documents_base_dir(*db, state.default_documents_dir));
  return folder.string();
}

}  // namespace fw
