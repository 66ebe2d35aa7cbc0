#pragma once
// The database schema: the schema script, the migration statements run after
// it, each alone, their outcomes ignored, then the program's added indexes and
// columns; an opening runs them when the file's stored version is not the
// program's (see schema_fingerprint).

#include <cstdint>
#include <span>
#include <string_view>

namespace fw::db {

// One text of 64 statements separated by semicolons: 1 pragma, 37 tables,
// 24 indexes, the seed of the four receipt states and the update of state 2.
std::string_view schema_script();

// The 92 migration statements, in the order they run.
std::span<const std::string_view> migration_statements();

// Indexes and columns the program's own queries need, run after the
// migrations, each alone; every one can run again without effect.
std::span<const std::string_view> added_statements();

// A sum of the texts of the script, the migrations and the added statements,
// computed at compile time: it changes whenever any of them changes.
std::uint64_t schema_fingerprint();

}  // namespace fw::db
