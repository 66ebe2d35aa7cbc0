#pragma once
// Arrears: a case for each month a tenant of the active owner still owes, the
// graded reminders each case's age calls for, and their e-mails.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "services/smtp_client.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

struct ArrearsCase {
  std::int64_t id = 0;
  std::int64_t locataire_id = 0;
  std::string locataire_nom;
  std::string mois;
  Money amount_due;
  std::string severity;
  std::string status;
  std::string open_date;
};
FW_RECORD(ArrearsCase, id, locataire_id, locataire_nom, mois, amount_due, severity, status, open_date)

// The active owner's open cases, newest first; those of tenants in the trash too.
Result<std::vector<ArrearsCase>> list_arrears_cases(AppState& state);

// Opens a case for each unpaid month of the active owner's tenants that has no
// open one, and closes the open cases whose month is paid or gone, in one
// transaction. Answers the number of cases opened.
Result<std::int64_t> sync_arrears_from_loyers(AppState& state);

// Plans the reminder each open case of the active owner's live tenants is due,
// closing instead the cases whose month is paid, in one transaction. Answers
// the number of reminders planned.
Result<std::int64_t> generate_due_reminders(AppState& state);

// E-mails the pending reminders and marks each delivered one sent. Answers the
// number sent; any failure makes the whole answer an error naming each one.
Result<std::int64_t> send_arrears_reminder_emails(AppState& state);

// The same, trusting the authorities of `ca_file` instead of the system's
// and with `deadlines` for each message (for a test server). Not reachable
// from the interface.
Result<std::int64_t> send_arrears_reminder_emails_with_ca(AppState& state,
                                                          const std::optional<std::filesystem::path>& ca_file,
                                                          const SmtpDeadlines& deadlines = {});

}  // namespace fw
