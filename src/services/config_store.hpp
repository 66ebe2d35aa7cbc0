#pragma once
// The settings store: one text value per key in app_config. Callers pass the
// connection they already hold; nothing here locks.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

Result<std::optional<std::string>> get_config_value(Database& db, std::string_view key);
// The text values of several keys in one query; a key that is absent or does
// not hold text is left out.
Result<std::map<std::string, std::string, std::less<>>> get_config_values(Database& db,
                                                                          std::span<const std::string_view> keys);
Status put_config_value(Database& db, std::string_view key, std::string_view value);
Status delete_config_value(Database& db, std::string_view key);

}  // namespace fw

namespace fw {

// A stored decimal integer: one optional sign, digits, nothing else; none when
// absent or unreadable, an error only when the database fails.
Result<std::optional<std::int64_t>> get_config_i64(Database& db, std::string_view key);

// Stores the trimmed value, or deletes the key when the value is none or blank.
Status set_config_value(Database& db, std::string_view key, const std::optional<std::string>& value);

// A signed decimal integer and nothing else.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text);

}  // namespace fw
