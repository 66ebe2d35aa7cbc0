#pragma once
// E-mailing receipts: one receipt to its tenant with its PDF attached, or
// every receipt of the active owner that is ready to send.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "services/app_state.hpp"
#include "services/smtp_client.hpp"

namespace fw {

Result<void> send_quittance_email(AppState& state, std::int64_t quittance_id);
Result<std::int64_t> send_all_ready_quittances(AppState& state);

// The same, trusting the authorities of `ca_file` instead of the system's
// and with `deadlines` for each message (for a test server). Not reachable
// from the interface.
Result<void> send_quittance_email_with_ca(AppState& state, std::int64_t quittance_id,
                                          const std::optional<std::filesystem::path>& ca_file,
                                          const SmtpDeadlines& deadlines = {});
Result<std::int64_t> send_all_ready_quittances_with_ca(AppState& state,
                                                       const std::optional<std::filesystem::path>& ca_file,
                                                       const SmtpDeadlines& deadlines = {});

}  // namespace fw
