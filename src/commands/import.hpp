#pragma once
// Import of one tenant, with its months, from a pasted YAML description.

#include <cstdint>
#include <string>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct YamlImportResult {
  std::string locataire_nom;
  std::uint64_t loyers_importes = 0;
  std::string message;
};
FW_RECORD(YamlImportResult, locataire_nom, loyers_importes, message)

// Creates the active owner's tenant of that name, or updates it, and writes
// its months and expense lines, in one transaction.
Result<YamlImportResult> import_yaml_locataire(AppState& state, std::string yaml_content);

}  // namespace fw
