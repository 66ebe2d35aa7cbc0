#pragma once
// The rent periods of tenants that have none: those of a file written before
// tenants kept the history of their rent and charges.

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// Gives each tenant without a period the periods its stored months record: one
// from the earliest month with its first month's rent and charges, then one
// from each month whose recorded figures differ from the month before's, and,
// when the tenant's own figures differ from its last month's, a last one with
// them from the current month (or the month after its last one, if later). No
// stored figure changes; all of it or none of it is written.
Status rebuild_rent_periods(Database& db);

}  // namespace fw
