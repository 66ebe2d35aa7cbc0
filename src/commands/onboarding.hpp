#pragma once
// The start-up assistant's recorded progress, one row shared by all owners.

#include <cstdint>
#include <string>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct OnboardingState {
  std::int64_t id = 0;
  std::string user_key;
  std::string status;
  std::string current_step;
  std::int64_t completed_steps = 0;
  std::int64_t total_steps = 0;
  std::string updated_at;
};
FW_RECORD(OnboardingState, id, user_key, status, current_step, completed_steps, total_steps, updated_at)

// The stored progress; the first call creates it ("not_started", "welcome", 0 of 7).
Result<OnboardingState> get_onboarding_state(AppState& state);

// Stores the page's values as given, creating the row when it is missing.
Result<void> save_onboarding_state(AppState& state, std::string current_step, std::int64_t completed_steps,
                                   std::string status);

}  // namespace fw
