/*
 * Registers two queries over documents: the alerts, and a list that takes scope and documentType.
 */
#include "commands/documents.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_documents_commands(CommandTable& table) {
  table.add("get_document_alerts", &get_document_alerts);
  table.add("list_all_documents_ged", &list_all_documents_ged, {"scope", "documentType"});
}

}  // namespace fw
