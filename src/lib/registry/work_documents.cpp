/*
 * Registers add, list and delete for two kinds of document, those of a work and those of a
 * contractor. The two sets mirror each other: the add keys differ only in the first, workId or
 * contractorId, and both deletes take a plain id.
 */
#include "commands/work_documents.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_work_documents_commands(CommandTable& table) {
  table.add("add_work_document", &add_work_document,
            {"workId", "documentType", "sourceFilePath", "originalFilename", "expirationDate", "comment"});
  table.add("list_work_documents", &list_work_documents, {"workId"});
  table.add("delete_work_document", &delete_work_document, {"id"});
  table.add("add_contractor_document", &add_contractor_document,
            {"contractorId", "documentType", "sourceFilePath", "originalFilename", "expirationDate", "comment"});
  table.add("list_contractor_documents", &list_contractor_documents, {"contractorId"});
  table.add("delete_contractor_document", &delete_contractor_document, {"id"});
}

}  // namespace fw
