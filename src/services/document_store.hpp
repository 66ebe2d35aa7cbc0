#pragma once
// Attached documents on disk: a user's file copied into its record's folder
// under the documents folder, and the stored copy removed with its row.
//
// Layout: <documents>/<kind folder>/<record folder>/<stamp>_<name>, e.g.
// work_documents/work_12/20250301102000123_devis.pdf.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/texts/documents.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

inline constexpr std::uint64_t kMaxDocumentBytes = 100ull * 1024 * 1024;

// The two folder levels that hold one record's documents.
struct RecordFolder {
  std::string kind;    // "work_documents", "contractor_documents", "contract_documents"
  std::string record;  // "work_12", "contractor_3", "bail_7"
  // The two levels as one path under a documents folder.
  std::filesystem::path path() const { return std::filesystem::path(kind) / record; }
};
RecordFolder work_record_folder(std::int64_t work_id);
RecordFolder contractor_record_folder(std::int64_t contractor_id);
RecordFolder contract_record_folder(std::string_view entity_type, std::int64_t entity_id);

// The user's file, opened once and checked on that open file: a regular file
// of at most kMaxDocumentBytes, outside /proc, /sys and /dev. Opening never
// blocks, so a FIFO is refused instead of hanging.
class DocumentSource {
 public:
  static Result<DocumentSource> open(std::string_view source_path);
  DocumentSource(DocumentSource&& other) noexcept;
  DocumentSource& operator=(DocumentSource&&) = delete;
  DocumentSource(const DocumentSource&) = delete;
  DocumentSource& operator=(const DocumentSource&) = delete;
  ~DocumentSource();

  int fd() const { return fd_; }
  // The last component of the source path; empty when it has none.
  const std::string& file_name() const { return file_name_; }

 private:
  DocumentSource(int fd, std::string file_name) : fd_(fd), file_name_(std::move(file_name)) {}
  int fd_ = -1;
  std::string file_name_;
};

// Name of a work or contractor document: the chosen name whole when it is not
// blank, else the source's file name, else "document".
std::string recorded_document_name(const std::optional<std::string>& chosen, std::string_view source_file_name);
// The part of it that names the stored file: the chosen name's text after its
// last "/" or "\", or the fallback when that is empty.
std::string stored_document_name(const std::optional<std::string>& chosen, std::string_view source_file_name);
// Name of a contract document's stored file: the source's, or "document.bin".
std::string contract_document_name(std::string_view source_file_name);

// The local time as "%Y%m%d%H%M%S" and milliseconds on three digits.
std::string document_timestamp(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// A copy made by store_document, with the folders that the store created.
struct StoredDocument {
  std::filesystem::path path;
  std::vector<std::filesystem::path> made_folders;  // outermost first
};

// Copies the source into the record's folder (made when missing) as
// "<stamp>_<name>", through a synced temporary file that takes its final name
// without ever replacing a file: a taken name becomes "<stamp>_<stem> (2)<ext>",
// " (3)"... On failure nothing of the copy stays, nor any folder it made.
Result<StoredDocument> store_document(DocumentSource& source, const std::filesystem::path& documents_dir,
                                      const RecordFolder& folder, std::string_view name, std::string_view stamp);

// Undoes a store whose row could not be written: the copy, then the folders it made.
void discard_stored_document(const StoredDocument& stored);

// Removes the stored file of a row just deleted inside the caller's
// transaction, when it passes locate_stored_file for the row's own record
// folder under one of `documents_folders` and no remaining row of the three
// document tables records it (a shared file stays). A file already gone is no
// error; a path that does not pass is refused with its text, so that the
// caller's transaction brings the row back.
Status remove_document_file(Database& db, std::span<const std::filesystem::path> documents_folders,
                            const std::string& file_path, const RecordFolder& folder);

// The real path of a stored document that the opener may open: a path that a
// document row records and that passes locate_stored_file for that row's
// record folder under one of `documents_folders`.
Result<std::optional<std::filesystem::path>> recorded_document_file(
    Database& db, std::span<const std::filesystem::path> documents_folders, std::string_view path);

}  // namespace fw
