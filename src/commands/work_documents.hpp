/*
 * Declares two parallel sets of commands, one for works and one for contractors. Adding and
 * listing take the id of the work or contractor, while deleting takes the id of the document
 * itself.
 */
#pragma once
// Documents attached to works and contractors: attach, list, delete.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "services/work_documents.hpp"

namespace fw {

// The file is given by its path, not its content; the original name, expiry date and comment may
// be left out.
Result<std::int64_t> add_work_document(AppState& state, std::int64_t work_id, std::string document_type,
                                       std::string source_file_path, std::optional<std::string> original_filename,
                                       std::optional<std::string> expiration_date, std::optional<std::string> comment);
Result<std::vector<WorkDocument>> list_work_documents(AppState& state, std::int64_t work_id);
Result<void> delete_work_document(AppState& state, std::int64_t id);

// Takes the same details as add_work_document, with a contractor's id in place of the work's.
Result<std::int64_t> add_contractor_document(AppState& state, std::int64_t contractor_id, std::string document_type,
                                             std::string source_file_path, std::optional<std::string> original_filename,
                                             std::optional<std::string> expiration_date,
                                             std::optional<std::string> comment);
Result<std::vector<ContractorDocument>> list_contractor_documents(AppState& state, std::int64_t contractor_id);
Result<void> delete_contractor_document(AppState& state, std::int64_t id);

}  // namespace fw
