/*
 * Reads and writes settings as text rows of app_config, one row per key. An absent key reads as
 * none, not as an error, and integers are parsed from the text on each read. Blank values are
 * turned into deletions by set_config_value alone; put_config_value stores what it is given.
 */
#include "services/config_store.hpp"

#include <charconv>

#include "util/json.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

struct ConfigEntry {
  std::string key;
  std::string value;
};
FW_RECORD(ConfigEntry, key, value)

}  // namespace

Result<std::optional<std::string>> get_config_value(Database& db, std::string_view key) {
  return db.query_optional<std::string>("SELECT value FROM app_config WHERE key = ?1", key);
}

Result<std::map<std::string, std::string, std::less<>>> get_config_values(Database& db,
                                                                          std::span<const std::string_view> keys) {
  Json list = Json::array();
  for (std::string_view key : keys) list.push_back(std::string(key));
  // The keys travel as one JSON array in a single parameter, so the same statement serves any
  // number of them; no keys gives an empty array and no rows.
  FW_TRY_ASSIGN(rows, db.query_all<ConfigEntry>(R"sql(
    SELECT key, value FROM app_config
     WHERE key IN (SELECT value FROM json_each(?1)) AND typeof(value) = 'text')sql",
                                                dump_compact(list)));
  std::map<std::string, std::string, std::less<>> values;
  for (auto& [key, value] : rows) values.emplace(std::move(key), std::move(value));
  return values;
}

Status put_config_value(Database& db, std::string_view key, std::string_view value) {
  return db.exec("INSERT OR REPLACE INTO app_config (key, value) VALUES (?1, ?2)", key, value);
}

Status delete_config_value(Database& db, std::string_view key) {
  return db.exec("DELETE FROM app_config WHERE key = ?1", key);
}

std::optional<std::int64_t> parse_decimal_i64(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // from_chars takes a minus but no plus, hence the plus removed by hand. The size test then
  // rejects "+-5", whose minus follows a removed plus, while "-5" passes.
  if (digits.empty() || (digits.front() == '-' && digits.size() != text.size())) return std::nullopt;
  std::int64_t value = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, ec] = std::from_chars(digits.data(), end, value);
  // Refuses a value out of range, and a text not read to its end such as "12a".
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

Result<std::optional<std::int64_t>> get_config_i64(Database& db, std::string_view key) {
  FW_TRY_ASSIGN(value, get_config_value(db, key));
  if (!value) return std::optional<std::int64_t>{};
  return parse_decimal_i64(*value);
}

Status set_config_value(Database& db, std::string_view key, const std::optional<std::string>& value) {
  if (value) {
    const auto text = trim(*value);
    if (!text.empty()) return put_config_value(db, key, text);
  }
  return delete_config_value(db, key);
}

}  // namespace fw
