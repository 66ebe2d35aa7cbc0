#pragma once
// The documents folder setting: the folder chosen by the user, and the one in effect.

#include <optional>
#include <string>

#include "services/app_state.hpp"
#include "services/texts/document_storage.hpp"

namespace fw {

Result<std::optional<std::string>> get_document_storage_path(AppState& state);
Result<void> save_document_storage_path(AppState& state, std::optional<std::string> path);
Result<std::string> get_effective_document_storage_path(AppState& state);

}  // namespace fw
