#pragma once
// The log of update checks; the interface fetches the manifest itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct AppUpdateEvent {
  std::int64_t id = 0;
  std::string from_version;
  std::string to_version;
  std::string checked_at;
  std::optional<std::string> applied_at;
  std::string status;
  std::optional<std::string> error;
};
FW_RECORD(AppUpdateEvent, id, from_version, to_version, checked_at, applied_at, status, error)

// Records one check with the texts as given.
Result<void> record_update_check(AppState& state, std::string from_version, std::string to_version, std::string status);

// The 50 newest checks, newest first.
Result<std::vector<AppUpdateEvent>> list_update_events(AppState& state);

}  // namespace fw
