#pragma once
// Documents attached to works and to contractors: their records with expiry
// flags, and the storing, listing and removing shared by the commands and the
// detail views.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/document_expiry.hpp"
#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// What every attached document records, with its expiry flags.
struct AttachedDocument : ExpiryFlags {
  std::int64_t id = 0;
  std::string document_type;
  std::string file_path;
  std::string original_filename;
  std::optional<std::string> expiration_date;
  std::string comment;
};

struct WorkDocument : AttachedDocument {
  std::int64_t work_id = 0;
  std::string uploaded_at;
};
FW_RECORD(WorkDocument, id, work_id, document_type, file_path, original_filename, uploaded_at, expiration_date, comment,
          is_expired, expires_soon, days_until_expiration)

struct ContractorDocument : AttachedDocument {
  std::int64_t contractor_id = 0;
};
FW_RECORD(ContractorDocument, id, contractor_id, document_type, file_path, original_filename, expiration_date, comment,
          is_expired, expires_soon, days_until_expiration)

// What an attach receives besides the work or contractor id.
struct DocumentUpload {
  std::string document_type;
  std::string source_file_path;
  std::optional<std::string> original_filename;
  std::optional<std::string> expiration_date;
  std::optional<std::string> comment;
};

// A work's documents with their flags, newest upload first (highest id first
// within one second). The caller holds the connection.
Result<std::vector<WorkDocument>> load_work_documents(Database& db, std::int64_t work_id);

// A contractor's documents with their flags, earliest expiry text first,
// those without a date last, highest id first among equal texts.
Result<std::vector<ContractorDocument>> load_contractor_documents(Database& db, std::int64_t contractor_id);

// Copies the file into the record's folder under the documents folder in
// effect (`default_documents_dir` unless the setting names another) and records
// it; answers the new row's id. A refused attach (source, copy or insert, an
// unknown work or contractor included) leaves no file, folder or row.
Result<std::int64_t> store_work_document(Database& db, const std::filesystem::path& default_documents_dir,
                                         std::int64_t work_id, const DocumentUpload& upload);
Result<std::int64_t> store_contractor_document(Database& db, const std::filesystem::path& default_documents_dir,
                                               std::int64_t contractor_id, const DocumentUpload& upload);

// Deletes the row and its stored file together (see remove_document_file: a
// file outside the row's own folder under every documents folder in use is
// refused, and the row stays); an id that names no row does nothing.
Status remove_work_document(Database& db, const std::filesystem::path& default_documents_dir, std::int64_t id);
Status remove_contractor_document(Database& db, const std::filesystem::path& default_documents_dir, std::int64_t id);

}  // namespace fw
