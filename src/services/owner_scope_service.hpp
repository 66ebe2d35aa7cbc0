#pragma once
// The active owner: the one owner every scoped command works for, and the
// rows that belong to it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/owner_rows.hpp"
#include "services/texts/shared.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// Whether owner `id` exists.
Result<bool> owner_exists(Database& db, std::int64_t id);

// The active owner's id; repairs a missing or stale setting and creates the
// first owner when there is none, never because a read failed. Runs inside the
// caller's hold of the connection.
Result<std::int64_t> resolve_active_owner(Database& db);

// The owner-scoped tables whose rows go to the trash when deleted.
inline constexpr std::array<std::string_view, 5> kSoftDeletableTables = {"locataire", "immeuble", "lot", "artisan",
                                                                         "travaux"};

// The table of a soft-deletable entity type, from the list above; nullopt for
// any other text.
std::optional<std::string_view> trash_table_for(std::string_view entity_type);

// The same for a table name the program passes itself: any other name fails
// with "Table inconnue : <name>".
Result<std::string_view> require_trash_table(std::string_view table);

// Fails with `refusal` unless row `id` of `table` (one of kSoftDeletableTables)
// belongs to `owner` and is not in the trash.
Status require_live_row(Database& db, std::string_view table, std::int64_t id, std::int64_t owner,
                        std::string_view refusal);

// Fails with kLocataireIntrouvable unless `id` names a live tenant of `owner`.
Status require_live_locataire(Database& db, std::int64_t id, std::int64_t owner);

}  // namespace fw
