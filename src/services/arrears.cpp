/*
 * Grades arrears by amount and by age, and reads cases and reminders from the database. The
 * grading functions are pure, while the readers run one query each and pass its error on. The list
 * of pending reminders is narrowed twice: by the query for status, owner and trash, then by
 * is_unpaid for the amounts.
 */
#include "services/arrears.hpp"

#include "services/texts/arrears.hpp"

namespace fw {

namespace {

// In cents: 100'000 is 1000.00 € and 40'000 is 400.00 €.
constexpr Money kHighSeverityFrom = Money::from_cents(100'000);
constexpr Money kMediumSeverityFrom = Money::from_cents(40'000);

// A pending reminder's row, with the standing of its month.
struct PendingReminderRow {
  std::int64_t id = 0;
  std::int64_t step_no = 0;
  std::string mois;
  std::string locataire_nom;
  std::string email;
  bool has_month = false;
  Money reste_a_charge;
  Money encours_cumule;
};
FW_RECORD(PendingReminderRow, id, step_no, mois, locataire_nom, email, has_month, reste_a_charge, encours_cumule)

}  // namespace

std::string_view arrears_severity(Money amount_due) {
  // The bound itself belongs to the higher grade: 1000.00 € is "high", 999.99 € is "medium".
  if (amount_due >= kHighSeverityFrom) return "high";
  if (amount_due >= kMediumSeverityFrom) return "medium";
  return "low";
}

std::optional<std::int64_t> reminder_step_for_age(std::int64_t age_days) {
  // The longest age must be tested first: 20 days fails 30, passes 15 and gives step 2, while 4
  // days or a negative age gives none.
  if (age_days >= 30) return 3;
  if (age_days >= 15) return 2;
  if (age_days >= 5) return 1;
  return std::nullopt;
}

std::string_view reminder_step_label(std::int64_t step_no) {
  if (step_no == 1) return kFirstReminderLabel;
  if (step_no == 2) return kSecondReminderLabel;
  return kFormalNoticeLabel;
}

Result<std::int64_t> count_open_arrears_cases(Database& db, std::int64_t locataire_id, std::string_view mois) {
  return db.query_one<std::int64_t>(
      "SELECT COUNT(*) FROM arrears_case WHERE locataire_id = ?1 AND mois = ?2 AND status = 'open'", locataire_id,
      mois);
}

Result<std::int64_t> count_reminders_for_step(Database& db, std::int64_t arrears_case_id, std::int64_t step_no) {
  return db.query_one<std::int64_t>("SELECT COUNT(*) FROM reminder_event WHERE arrears_case_id = ?1 AND step_no = ?2",
                                    arrears_case_id, step_no);
}

Result<std::vector<PendingReminder>> read_pending_reminders(Database& db, std::int64_t owner_id) {
  // The left join keeps a reminder whose rent row is gone, with has_month false and a remainder of
  // 0. The running balance comes from the tenant's latest month, which may be later than the month
  // of the case.
  FW_TRY_ASSIGN(rows, db.query_all<PendingReminderRow>(R"sql(
    SELECT r.id, r.step_no, a.mois, l.nom AS locataire_nom, COALESCE(l.email, '') AS email,
           m.id IS NOT NULL AS has_month, COALESCE(m.reste_a_charge, 0) AS reste_a_charge,
           COALESCE((SELECT x.encours_cumule FROM loyer_mensuel x
                      WHERE x.locataire_id = a.locataire_id ORDER BY x.mois DESC LIMIT 1), 0) AS encours_cumule
      FROM reminder_event r
      JOIN arrears_case a ON a.id = r.arrears_case_id
      JOIN locataire l ON l.id = a.locataire_id
      LEFT JOIN loyer_mensuel m ON m.locataire_id = a.locataire_id AND m.mois = a.mois
     WHERE r.status = 'pending' AND a.status = 'open' AND l.owner_id = ?1 AND l.deleted_at IS NULL
     ORDER BY r.id)sql",
                                                       owner_id));
  std::vector<PendingReminder> pending;
  pending.reserve(rows.size());
  for (auto& row : rows) {
    // A month with 50.00 € left is skipped when the tenant's balance is -10.00 €, and so is one
    // without a rent row.
    if (!is_unpaid({row.has_month, row.reste_a_charge, row.encours_cumule})) continue;
    // What the e-mail states is what the month still owes now.
    pending.push_back({row.id, row.step_no, row.reste_a_charge, std::move(row.mois), std::move(row.locataire_nom),
                       std::move(row.email)});
  }
  return pending;
}

}  // namespace fw
