#pragma once
// The rent ledger: each month's totals and the tenant's running balance.

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/money.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// Derives the figures of the tenant's month `mois` and of every later month,
// each from the rent and charges it records (`loyer_du`, `charges_du`), with
// the tenant's opening balance. Runs on the caller's hold of the connection;
// all of it or none of it is written.
Status recompute_month_totals(Database& db, std::int64_t locataire_id, std::string_view mois);

// Gives the tenant's stored months from `from_mois` on the rent and charges
// given (either may stay as each month has it) and recomputes them: the
// months an action names, never the earlier ones.
Status set_recorded_dues(Database& db, std::int64_t locataire_id, std::string_view from_mois,
                         std::optional<Money> loyer, std::optional<Money> charges);

}  // namespace fw
