/*
 * Registers reading and saving the onboarding state; a save passes the current step, the completed
 * steps and the status together.
 */
#include "commands/onboarding.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_onboarding_commands(CommandTable& table) {
  table.add("get_onboarding_state", &get_onboarding_state);
  table.add("save_onboarding_state", &save_onboarding_state, {"currentStep", "completedSteps", "status"});
}

}  // namespace fw
