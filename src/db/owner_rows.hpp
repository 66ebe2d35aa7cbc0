#pragma once
// The rows every database holds from its first opening: the owner the data
// belongs to and the setting that names the active one.

#include <cstdint>
#include <optional>
#include <string>

#include "util/json.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// The active_owner_id setting as stored, read in this one place.
struct ActiveOwnerSetting {
  std::optional<std::string> text;  // none when the value is not text
  std::optional<std::int64_t> id;   // its leading integer, as SQLite casts it; none for NULL
};
FW_RECORD(ActiveOwnerSetting, text, id)

// None when the setting is absent; a failed read is an error.
Result<std::optional<ActiveOwnerSetting>> read_active_owner_setting(Database& db);

// The one writer of the active_owner_id setting.
Status store_active_owner(Database& db, std::int64_t owner_id);

// Creates the owner "Bailleur principal" with its scope row and makes it the
// active owner, all or nothing.
Result<std::int64_t> create_default_owner(Database& db);

}  // namespace fw
