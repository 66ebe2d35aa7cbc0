/*
 * Lists, attaches and removes the files of works and contractors, each kind in its own table but
 * through the same steps. Attaching copies the file first and inserts the row second, so a failed
 * insert is undone by discarding the copy. Removing works the other way round: the row is deleted
 * inside a transaction that is committed only once the file step has succeeded, because a rollback
 * can restore a row but not a file. Listing fills the expiry flags after the query.
 */
#include "services/work_documents.hpp"

#include "services/document_expiry.hpp"
#include "services/document_storage_service.hpp"
#include "services/document_store.hpp"
#include "util/dates.hpp"
#include "util/safe_files.hpp"

namespace fw {

namespace {

// The removal queries alias work_id or contractor_id to record_id, so both kinds of document share
// this type.
struct StoredRow {
  std::string file_path;
  std::int64_t record_id = 0;
};
FW_RECORD(StoredRow, file_path, record_id)

// Copies the source, then runs `insert` with the stored path and the recorded
// name; a failed insert takes the copy back.
template <class Insert>
Result<std::int64_t> store_and_record(Database& db, const std::filesystem::path& default_documents_dir,
                                      const RecordFolder& folder, const DocumentUpload& upload, Insert&& insert) {
  // The source is checked before any folder is made, the documents folder included.
  FW_TRY_ASSIGN(source, DocumentSource::open(upload.source_file_path));
  FW_TRY_ASSIGN(documents_dir, resolve_documents_base_dir(db, default_documents_dir));
  // Two names come from the same inputs: `name` goes into the row's original_filename, `file_name`
  // is given to store_document for the copy.
  const std::string name = recorded_document_name(upload.original_filename, source.file_name());
  const std::string file_name = stored_document_name(upload.original_filename, source.file_name());
  FW_TRY_ASSIGN(stored, store_document(source, documents_dir, folder, file_name, document_timestamp()));
  // The insert is a callback because the path it records is known only once the copy is made.
  auto inserted = insert(path_text(stored.path), name);
  if (!inserted) {
    discard_stored_document(stored);
    // The caller gets the insert's own error, after the copy has been discarded.
    return fail(std::move(inserted).error());
  }
  // SQLite keeps this value per connection, so it must be read before any other insert on `db`.
  return db.last_insert_rowid();
}

// Today's date is read once, so one list is judged against a single day even if midnight passes
// during the loop.
template <class Document>
void flag_all(std::vector<Document>& documents) {
  const auto today = local_calendar_today();
  for (auto& document : documents) set_expiry_flags(document, today);
}

}  // namespace

Result<std::vector<WorkDocument>> load_work_documents(Database& db, std::int64_t work_id) {
  // The last three columns are placeholders that complete the record; flag_all then sets the real
  // flags.
  FW_TRY_ASSIGN(documents, db.query_all<WorkDocument>(R"sql(
    SELECT id, work_id, document_type, file_path, original_filename, uploaded_at, expiration_date, comment,
           0 AS is_expired, 0 AS expires_soon, NULL AS days_until_expiration
      FROM work_documents
     WHERE work_id = ?1
     ORDER BY uploaded_at DESC, id DESC)sql",
                                                      work_id));
  flag_all(documents);
  return documents;
}

Result<std::vector<ContractorDocument>> load_contractor_documents(Database& db, std::int64_t contractor_id) {
  // SQLite sorts nulls first in ascending order, so the far date puts undated documents last. An
  // empty text is not null and would sort first.
  FW_TRY_ASSIGN(documents, db.query_all<ContractorDocument>(R"sql(
    SELECT id, contractor_id, document_type, file_path, original_filename, expiration_date, comment,
           0 AS is_expired, 0 AS expires_soon, NULL AS days_until_expiration
      FROM contractor_documents
     WHERE contractor_id = ?1
     ORDER BY COALESCE(expiration_date, '9999-12-31') ASC, id DESC)sql",
                                                            contractor_id));
  flag_all(documents);
  return documents;
}

Result<std::int64_t> store_work_document(Database& db, const std::filesystem::path& default_documents_dir,
                                         std::int64_t work_id, const DocumentUpload& upload) {
  return store_and_record(db, default_documents_dir, work_record_folder(work_id), upload,
                          [&](const std::string& file_path, const std::string& name) {
                            // An absent comment is stored as an empty text, since the record reads
                            // it into a plain string, while an absent expiration date stays null.
                            return db.exec(R"sql(
    INSERT INTO work_documents (work_id, document_type, file_path, original_filename, uploaded_at,
                                expiration_date, comment)
    VALUES (?1, ?2, ?3, ?4, CURRENT_TIMESTAMP, ?5, ?6))sql",
                                           work_id, upload.document_type, file_path, name, upload.expiration_date,
                                           upload.comment.value_or(""));
                          });
}

Result<std::int64_t> store_contractor_document(Database& db, const std::filesystem::path& default_documents_dir,
                                               std::int64_t contractor_id, const DocumentUpload& upload) {
  return store_and_record(db, default_documents_dir, contractor_record_folder(contractor_id), upload,
                          [&](const std::string& file_path, const std::string& name) {
                            // Unlike the insert for works, this one writes no upload time, and the
                            // contractor list is sorted without one.
                            return db.exec(R"sql(
    INSERT INTO contractor_documents (contractor_id, document_type, file_path, original_filename,
                                      expiration_date, comment)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql",
                                           contractor_id, upload.document_type, file_path, name, upload.expiration_date,
                                           upload.comment.value_or(""));
                          });
}

Status remove_work_document(Database& db, const std::filesystem::path& default_documents_dir, std::int64_t id) {
  // The path and the owning record are read before the DELETE, because the file step still needs
  // them afterwards.
  FW_TRY_ASSIGN(row, db.query_optional<StoredRow>(
                         "SELECT file_path, work_id AS record_id FROM work_documents WHERE id = ?1", id));
  if (!row) return {};
  // Includes the folders used before the setting changed, so a file stored under an earlier one
  // can still be matched.
  FW_TRY_ASSIGN(folders, documents_folders_in_use(db, default_documents_dir));
  FW_TRY_ASSIGN(tx, db.begin_immediate());
  FW_TRY(db.exec("DELETE FROM work_documents WHERE id = ?1", id));
  // The row comes back unless its file could go (or is shared, or already gone).
  FW_TRY(remove_document_file(db, folders, row->file_path, work_record_folder(row->record_id)));
  return tx.commit();
}

Status remove_contractor_document(Database& db, const std::filesystem::path& default_documents_dir, std::int64_t id) {
  FW_TRY_ASSIGN(row, db.query_optional<StoredRow>(
                         "SELECT file_path, contractor_id AS record_id FROM contractor_documents WHERE id = ?1", id));
  if (!row) return {};
  FW_TRY_ASSIGN(folders, documents_folders_in_use(db, default_documents_dir));
  FW_TRY_ASSIGN(tx, db.begin_immediate());
  FW_TRY(db.exec("DELETE FROM contractor_documents WHERE id = ?1", id));
  // An error here returns before the commit, so the contractor's row is kept, as for works.
  FW_TRY(remove_document_file(db, folders, row->file_path, contractor_record_folder(row->record_id)));
  return tx.commit();
}

}  // namespace fw
