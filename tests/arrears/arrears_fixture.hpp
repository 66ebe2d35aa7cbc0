#pragma once
// Tenants whose months are saved through the rent commands, and arrears cases
// aged by writing their opening time.

#include <cstdint>
#include <string>

#include "loyer/rent_fixture.hpp"

namespace fw::test {

class ArrearsFixture : public RentFixture {
 protected:
  // A tenant of `loyer` a month, without charges, whose month `mois` is saved unpaid.
  std::int64_t unpaid_tenant(const std::string& nom, double loyer, const std::string& mois = "2025-03",
                             std::int64_t owner = kOwner, double encours_initial = 0) {
    const auto id = tenant(nom, loyer, 0, encours_initial, owner);
    if (owner == kOwner) {
      save_month(id, mois, 0);
    } else {
      // The rent commands work for the active owner only.
      sql("INSERT INTO loyer_mensuel (locataire_id, mois, total_du, reste_a_charge, encours_cumule, owner_id) "
          "VALUES (?1, ?2, ?3, ?3, ?4, ?5)",
          id, mois, loyer, encours_initial + loyer, owner);
    }
    return id;
  }

  std::int64_t open_cases(std::int64_t locataire_id) {
    return count("arrears_case WHERE status = 'open' AND locataire_id = " + std::to_string(locataire_id));
  }
  std::int64_t case_of(std::int64_t locataire_id, const std::string& mois = "2025-03") {
    return scalar<std::int64_t>("SELECT MAX(id) FROM arrears_case WHERE locataire_id = " +
                                std::to_string(locataire_id) + " AND mois = '" + mois + "'");
  }
  // Makes the case `days` days old.
  void age(std::int64_t case_id, int days) {
    sql("UPDATE arrears_case SET open_date = datetime('now', ?2) WHERE id = ?1", case_id,
        "-" + std::to_string(days) + " days");
  }
  void trash(std::int64_t locataire_id) {
    sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", locataire_id);
  }
  std::int64_t sync() { return ok("sync_arrears_from_loyers").get<std::int64_t>(); }
  std::int64_t prepare() { return ok("generate_due_reminders").get<std::int64_t>(); }
  // The step numbers planned for a case, in order, as "1,2".
  std::string steps(std::int64_t case_id) {
    return scalar<std::string>(
        "SELECT COALESCE(group_concat(step_no, ','), '') FROM (SELECT step_no FROM "
        "reminder_event WHERE arrears_case_id = " +
        std::to_string(case_id) + " ORDER BY id)");
  }
};

}  // namespace fw::test
