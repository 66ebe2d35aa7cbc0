#include "services/document_storage_service.hpp"

#include "services/config_store.hpp"
#include "util/safe_files.hpp"
#include "util/text.hpp"

namespace fw {

Result<std::optional<std::filesystem::path>> read_documents_base_dir(Database& db) {
  FW_TRY_ASSIGN(value, get_config_value(db, "documents_base_dir"));
  if (!value) return std::optional<std::filesystem::path>{};
  const auto trimmed = trim(*value);
  if (trimmed.empty()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>(std::filesystem::path(std::string(trimmed)));
}

Result<std::filesystem::path> resolve_documents_base_dir(Database& db, const std::filesystem::path& default_dir) {
  FW_TRY_ASSIGN(configured, read_documents_base_dir(db));
  std::filesystem::path folder = configured ? *configured : default_dir;
  FW_TRY(create_folder(folder));
  return folder;
}

std::filesystem::path receipts_folder(const std::filesystem::path& documents) { return documents / "quittances"; }

bool is_receipt_temp_file(std::string_view file_name) {
  return file_name.starts_with("quittance_") && is_replacing_temp_name(file_name, ".pdf");
}

void remove_abandoned_receipt_files(const std::filesystem::path& folder) {
  remove_abandoned_temp_files(folder, is_receipt_temp_file);
}

}  // namespace fw
