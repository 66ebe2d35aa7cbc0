#include "db/rent_periods.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/dates.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

namespace {

// A tenant without periods with one of its months (none when it has none),
// oldest month first.
struct TenantMonth {
  std::int64_t locataire_id = 0;
  double loyer = 0;
  double charges = 0;
  std::optional<std::string> mois;
  double loyer_du = 0;
  double charges_du = 0;
};
FW_RECORD(TenantMonth, locataire_id, loyer, charges, mois, loyer_du, charges_du)

// Amounts of older files may be text or carry fractions of a cent: each is
// taken to the nearest cent, so that an odd row never stops the opening.
constexpr std::string_view kTenantMonthsSql = R"sql(
  SELECT l.id AS locataire_id, CAST(l.loyer AS REAL) AS loyer, CAST(l.charges AS REAL) AS charges, m.mois,
         CAST(COALESCE(m.loyer_du, l.loyer) AS REAL) AS loyer_du,
         CAST(COALESCE(m.charges_du, l.charges) AS REAL) AS charges_du
    FROM locataire l LEFT JOIN loyer_mensuel m ON m.locataire_id = l.id
   WHERE NOT EXISTS (SELECT 1 FROM rent_period p WHERE p.locataire_id = l.id)
   ORDER BY l.id, m.mois)sql";

struct Figures {
  Money loyer;
  Money charges;
  bool operator==(const Figures&) const = default;
};

// The month after a month key; none when the key is not one.
std::optional<std::string> month_after(const std::string& mois) {
  if (!validate_mois(mois)) return std::nullopt;
  const int year = std::stoi(mois.substr(0, 4));
  const int month = std::stoi(mois.substr(5, 2));
  return month_key(year, month);
}

}  // namespace

Status rebuild_rent_periods(Database& db) {
  FW_TRY_ASSIGN(rows, db.query_all<TenantMonth>(kTenantMonthsSql));
  if (rows.empty()) return {};
  const std::string current_month = local_today().substr(0, 7);
  Savepoint savepoint(db, "rebuild_rent_periods");
  FW_TRY(savepoint.begin());
  FW_TRY_ASSIGN(
      insert, db.prepare("INSERT INTO rent_period (locataire_id, from_month, loyer, charges) VALUES (?1, ?2, ?3, ?4)"));
  for (std::size_t at = 0; at < rows.size();) {
    const TenantMonth& first = rows[at];
    const Figures own{Money::nearest(first.loyer), Money::nearest(first.charges)};
    std::optional<Figures> last;
    std::optional<std::string> last_mois;
    for (; at < rows.size() && rows[at].locataire_id == first.locataire_id; ++at) {
      const TenantMonth& row = rows[at];
      if (!row.mois) continue;
      const Figures recorded{Money::nearest(row.loyer_du), Money::nearest(row.charges_du)};
      if (!last || recorded != *last) {
        FW_TRY(insert.run(first.locataire_id, last ? *row.mois : std::string(), recorded.loyer, recorded.charges));
      }
      last = recorded;
      last_mois = row.mois;
    }
    if (!last) {
      FW_TRY(insert.run(first.locataire_id, std::string(), own.loyer, own.charges));
    } else if (own != *last) {
      // From the current month, but never over a month already stored.
      const std::string from = std::max(current_month, month_after(*last_mois).value_or(current_month));
      FW_TRY(insert.run(first.locataire_id, from, own.loyer, own.charges));
    }
  }
  return savepoint.release();
}

}  // namespace fw
