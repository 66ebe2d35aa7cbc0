#include "commands/onboarding.hpp"

#include "services/audit_service.hpp"

namespace fw {

namespace {

constexpr auto kSelectState = R"sql(
  SELECT id, user_key, status, current_step, completed_steps, total_steps, updated_at
    FROM onboarding_session
   WHERE user_key = 'local_user')sql";

}  // namespace

Result<OnboardingState> get_onboarding_state(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(found, db->query_optional<OnboardingState>(kSelectState));
  if (found) return *found;
  // Read back after the insert, so that updated_at is the database's own time on every call.
  FW_TRY(
      db->exec("INSERT INTO onboarding_session (user_key, status, current_step, completed_steps, total_steps) "
               "VALUES ('local_user', 'not_started', 'welcome', 0, 7)"));
  return db->query_one<OnboardingState>(kSelectState);
}

Result<void> save_onboarding_state(AppState& state, std::string current_step, std::int64_t completed_steps,
                                   std::string status) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // A save before the first read creates the row instead of being lost.
  FW_TRY(db->exec(R"sql(
    INSERT INTO onboarding_session (user_key, status, current_step, completed_steps, total_steps)
    VALUES ('local_user', ?3, ?1, ?2, 7)
    ON CONFLICT(user_key) DO UPDATE
       SET current_step = excluded.current_step,
           completed_steps = excluded.completed_steps,
           status = excluded.status,
           updated_at = CURRENT_TIMESTAMP)sql",
                  current_step, completed_steps, status));
  log_audit(*db, "UPDATE", "onboarding", std::nullopt, "Onboarding", "");
  return tx.commit();
}

}  // namespace fw
