/*
 * Registers reading and saving the document storage path, and a separate query for the path in
 * effect.
 */
#include "commands/document_storage.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_document_storage_commands(CommandTable& table) {
  table.add("get_document_storage_path", &get_document_storage_path);
  table.add("save_document_storage_path", &save_document_storage_path, {"path"});
  table.add("get_effective_document_storage_path", &get_effective_document_storage_path);
}

}  // namespace fw
