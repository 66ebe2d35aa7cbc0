/*
 * Connects the document commands to the services that do the work. Each command locks the
 * connection and passes it on, and those that add or delete also hand over the documents directory
 * from the application state. Works and contractors follow the same pattern but go through
 * separate service functions.
 */
#include "commands/work_documents.hpp"

namespace fw {

// Not owner-scoped: a work's or a contractor's documents are reached by its id alone.

Result<std::int64_t> add_work_document(AppState& state, std::int64_t work_id, std::string document_type,
                                       std::string source_file_path, std::optional<std::string> original_filename,
                                       std::optional<std::string> expiration_date, std::optional<std::string> comment) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // The braces fill the document's fields by position, so their order must stay as it is: type and
  // source path are both strings, and swapping them would still compile.
  return store_work_document(*db, state.default_documents_dir, work_id,
                             {std::move(document_type), std::move(source_file_path), std::move(original_filename),
                              std::move(expiration_date), std::move(comment)});
}

Result<std::vector<WorkDocument>> list_work_documents(AppState& state, std::int64_t work_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return load_work_documents(*db, work_id);
}

Result<void> delete_work_document(AppState& state, std::int64_t id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // The id is that of the document, not of the work it is attached to.
  return remove_work_document(*db, state.default_documents_dir, id);
}

Result<std::int64_t> add_contractor_document(AppState& state, std::int64_t contractor_id, std::string document_type,
                                             std::string source_file_path, std::optional<std::string> original_filename,
                                             std::optional<std::string> expiration_date,
                                             std::optional<std::string> comment) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Same field order as for a work's document; only the id and the service function differ.
  return store_contractor_document(*db, state.default_documents_dir, contractor_id,
                                   {std::move(document_type), std::move(source_file_path), std::move(original_filename),
                                    std::move(expiration_date), std::move(comment)});
}

Result<std::vector<ContractorDocument>> list_contractor_documents(AppState& state, std::int64_t contractor_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Listing needs no documents directory, only the connection.
  return load_contractor_documents(*db, contractor_id);
}

Result<void> delete_contractor_document(AppState& state, std::int64_t id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Takes a contractor document's id; a work document's id belongs with delete_work_document.
  return remove_contractor_document(*db, state.default_documents_dir, id);
}

}  // namespace fw
