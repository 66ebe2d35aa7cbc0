#pragma once
// The rent ledger: each month's totals and the tenant's running balance.

#include <cstdint>
#include <string_view>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// Derives the figures of the tenant's month `mois` and of every later month,
// from the tenant's current rent, charges and opening balance. Runs on the
// caller's hold of the connection; all of it or none of it is written.
Status recompute_month_totals(Database& db, std::int64_t locataire_id, std::string_view mois);

}  // namespace fw
