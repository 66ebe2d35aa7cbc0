/*
 * Registers adding and listing contract documents, which are tied to their subject by the pair
 * entityType and entityId, and a list of expiring ones bounded by days.
 */
#include "commands/contract_documents.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_contract_documents_commands(CommandTable& table) {
  table.add("add_contract_document", &add_contract_document,
            {"entityType", "entityId", "docType", "title", "sourceFilePath", "expirationDate", "comment"});
  table.add("list_contract_documents", &list_contract_documents, {"entityType", "entityId"});
  table.add("list_expiring_contract_documents", &list_expiring_contract_documents, {"days"});
}

}  // namespace fw
