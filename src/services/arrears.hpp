#pragma once
// Arrears follow-up: when a tenant's month counts as unpaid, the severity of a
// case and the reminder step of its age, and the readers of the arrears tables.
// The readers run on the connection their caller holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// A month as it stands now: whether its rent row is still there, what remains
// to pay on it, and the tenant's running balance at its latest month.
struct MonthStanding {
  bool has_month = false;
  Money reste_a_charge;
  Money encours_cumule;
};
FW_RECORD(MonthStanding, has_month, reste_a_charge, encours_cumule)

// Unpaid: the month still shows a remainder and the tenant owes money overall,
// both above 0 to the cent. A tenant in credit overall is not chased.
inline bool is_unpaid(const MonthStanding& month) {
  return month.has_month && month.reste_a_charge.is_positive() && month.encours_cumule.is_positive();
}

// "high" from 1000 €, "medium" from 400 €, else "low".
std::string_view arrears_severity(Money amount_due);

// The reminder step a case of that age in whole days calls for: 1 from 5
// days, 2 from 15, 3 from 30; none before 5 days.
std::optional<std::int64_t> reminder_step_for_age(std::int64_t age_days);

// "1re relance", "2e relance", and "Mise en demeure" for any other step.
std::string_view reminder_step_label(std::int64_t step_no);

// Open cases of that tenant and month.
Result<std::int64_t> count_open_arrears_cases(Database& db, std::int64_t locataire_id, std::string_view mois);

// Reminders of that case at that step, sent or not.
Result<std::int64_t> count_reminders_for_step(Database& db, std::int64_t arrears_case_id, std::int64_t step_no);

// A reminder to e-mail, with what its month still owes now.
struct PendingReminder {
  std::int64_t id = 0;
  std::int64_t step_no = 0;
  Money amount_due;
  std::string mois;
  std::string locataire_nom;
  std::string email;  // empty when the tenant has none
};
FW_RECORD(PendingReminder, id, step_no, amount_due, mois, locataire_nom, email)

// The pending reminders of the owner's open cases whose tenant is not in the
// trash and whose month is still unpaid, in ascending reminder id.
Result<std::vector<PendingReminder>> read_pending_reminders(Database& db, std::int64_t owner_id);

}  // namespace fw
