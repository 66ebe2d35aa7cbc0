#pragma once
// While an application password is stored and this process has not been
// unlocked, only the lock screen's commands run.

#include <optional>
#include <string>
#include <string_view>

#include "services/app_state.hpp"
#include "services/texts/configuration.hpp"

namespace fw {

// The refusal text for `command`, or nullopt when it may run.
std::optional<std::string> refuse_while_locked(AppState& state, std::string_view command);

}  // namespace fw
