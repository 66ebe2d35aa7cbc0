#include "commands/arrears.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pdf/quittance_pdf.hpp"
#include "services/arrears.hpp"
#include "services/owner_scope_service.hpp"
#include "services/smtp_client.hpp"
#include "services/smtp_settings.hpp"
#include "services/texts/arrears.hpp"
#include "services/texts/shared.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

// An open case with the standing of its month now.
struct OpenCase {
  std::int64_t id = 0;
  bool has_month = false;
  Money reste_a_charge;
  Money encours_cumule;
};
FW_RECORD(OpenCase, id, has_month, reste_a_charge, encours_cumule)

// The same, with its age in whole days and the amount it was opened with.
struct AgedCase {
  std::int64_t id = 0;
  std::int64_t age_days = 0;
  Money amount_due;
  bool has_month = false;
  Money reste_a_charge;
  Money encours_cumule;
};
FW_RECORD(AgedCase, id, age_days, amount_due, has_month, reste_a_charge, encours_cumule)

// A month with a remainder, and the tenant's latest running balance.
struct UnpaidCandidate {
  std::int64_t locataire_id = 0;
  std::string mois;
  Money reste_a_charge;
  Money encours_cumule;
};
FW_RECORD(UnpaidCandidate, locataire_id, mois, reste_a_charge, encours_cumule)

Status close_case(Database& db, std::int64_t id) {
  return db.exec("UPDATE arrears_case SET status = 'closed', closed_date = CURRENT_TIMESTAMP WHERE id = ?1", id);
}

std::string reminder_subject(const PendingReminder& reminder) {
  return reminder_mail_subject(reminder.mois, reminder_step_label(reminder.step_no), reminder.locataire_nom);
}

std::string reminder_body(const PendingReminder& reminder) {
  return reminder_mail_body(reminder.locataire_nom, reminder.mois, reminder.amount_due.to_string(),
                            reminder_step_label(reminder.step_no));
}

// The sender: the label as display name in front of the login's address; a
// label that is empty or holds an "@" is not used, and the login alone is the sender.
Result<Mailbox> reminder_sender(const std::string& from_label, const std::string& user) {
  if (from_label.empty() || from_label.find('@') != std::string::npos) {
    auto parsed = parse_mailbox(user);
    if (!parsed) return fail(reminder_sender_invalid_text(parsed.error()));
    return parsed;
  }
  auto address = parse_address(user);
  if (!address) return fail(reminder_smtp_sender_invalid_text(address.error()));
  address->name = from_label;
  return address;
}

// Why a message was not sent: the message builder's own text, or the server's.
std::string smtp_failure_text(const SmtpFailure& failure) {
  if (failure.stage == SmtpFailure::Stage::Setup) return failure.message;
  if (failure.cause.empty()) return smtp_error_text(failure.message);
  return smtp_error_text(failure.message, failure.cause);
}

}  // namespace

Result<std::vector<ArrearsCase>> list_arrears_cases(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  return db->query_all<ArrearsCase>(R"sql(
    SELECT a.id, a.locataire_id, l.nom AS locataire_nom, a.mois, a.amount_due, a.severity, a.status, a.open_date
      FROM arrears_case a JOIN locataire l ON l.id = a.locataire_id
     WHERE a.status = 'open' AND l.owner_id = ?1
     ORDER BY a.open_date DESC)sql",
                                    owner);
}

Result<std::int64_t> sync_arrears_from_loyers(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(tx, db->begin_immediate());

  // Cases whose month was paid since, or whose rent row is gone, are closed;
  // what they were opened with stays.
  FW_TRY_ASSIGN(open_cases, db->query_all<OpenCase>(R"sql(
    SELECT a.id, m.id IS NOT NULL AS has_month, COALESCE(m.reste_a_charge, 0) AS reste_a_charge,
           COALESCE((SELECT x.encours_cumule FROM loyer_mensuel x
                      WHERE x.locataire_id = a.locataire_id ORDER BY x.mois DESC LIMIT 1), 0) AS encours_cumule
      FROM arrears_case a
      JOIN locataire l ON l.id = a.locataire_id
      LEFT JOIN loyer_mensuel m ON m.locataire_id = a.locataire_id AND m.mois = a.mois
     WHERE a.status = 'open' AND l.owner_id = ?1)sql",
                                                    owner));
  for (const auto& open : open_cases) {
    if (!is_unpaid({open.has_month, open.reste_a_charge, open.encours_cumule})) FW_TRY(close_case(*db, open.id));
  }

  FW_TRY_ASSIGN(candidates, db->query_all<UnpaidCandidate>(R"sql(
    SELECT m.locataire_id, m.mois, m.reste_a_charge,
           COALESCE((SELECT x.encours_cumule FROM loyer_mensuel x
                      WHERE x.locataire_id = m.locataire_id ORDER BY x.mois DESC LIMIT 1), 0) AS encours_cumule
      FROM loyer_mensuel m JOIN locataire l ON l.id = m.locataire_id
     WHERE l.owner_id = ?1 AND m.reste_a_charge > 0)sql",
                                                           owner));
  FW_TRY_ASSIGN(insert_case, db->prepare("INSERT INTO arrears_case (locataire_id, mois, amount_due, severity, status) "
                                         "VALUES (?1, ?2, ?3, ?4, 'open')"));
  std::int64_t opened = 0;
  for (const auto& month : candidates) {
    if (!is_unpaid({true, month.reste_a_charge, month.encours_cumule})) continue;
    FW_TRY_ASSIGN(already_open, count_open_arrears_cases(*db, month.locataire_id, month.mois));
    if (already_open != 0) continue;
    FW_TRY(
        insert_case.run(month.locataire_id, month.mois, month.reste_a_charge, arrears_severity(month.reste_a_charge)));
    ++opened;
  }
  FW_TRY(tx.commit());
  return opened;
}

Result<std::int64_t> generate_due_reminders(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(tx, db->begin_immediate());

  // An open_date that does not read as a date gives no age, and the row fails to read.
  FW_TRY_ASSIGN(cases, db->query_all<AgedCase>(R"sql(
    SELECT a.id, CAST(julianday('now') - julianday(a.open_date) AS INTEGER) AS age_days, a.amount_due,
           m.id IS NOT NULL AS has_month, COALESCE(m.reste_a_charge, 0) AS reste_a_charge,
           COALESCE((SELECT x.encours_cumule FROM loyer_mensuel x
                      WHERE x.locataire_id = a.locataire_id ORDER BY x.mois DESC LIMIT 1), 0) AS encours_cumule
      FROM arrears_case a
      JOIN locataire l ON l.id = a.locataire_id
      LEFT JOIN loyer_mensuel m ON m.locataire_id = a.locataire_id AND m.mois = a.mois
     WHERE a.status = 'open' AND l.owner_id = ?1 AND l.deleted_at IS NULL
     ORDER BY a.id)sql",
                                               owner));
  FW_TRY_ASSIGN(insert_reminder, db->prepare("INSERT INTO reminder_event (arrears_case_id, step_no, status, channel) "
                                             "VALUES (?1, ?2, 'pending', 'email')"));
  std::int64_t planned = 0;
  for (const auto& open : cases) {
    // A month paid since the case was opened closes it: nobody is chased for it.
    if (!is_unpaid({open.has_month, open.reste_a_charge, open.encours_cumule})) {
      FW_TRY(close_case(*db, open.id));
      continue;
    }
    const auto step = reminder_step_for_age(open.age_days);
    if (!step) continue;
    FW_TRY_ASSIGN(already_planned, count_reminders_for_step(*db, open.id, *step));
    if (already_planned != 0) continue;
    FW_TRY(insert_reminder.run(open.id, *step));
    ++planned;
    if (!open.amount_due.is_positive()) FW_TRY(close_case(*db, open.id));
  }
  FW_TRY(tx.commit());
  return planned;
}

Result<std::int64_t> send_arrears_reminder_emails_with_ca(AppState& state,
                                                          const std::optional<std::filesystem::path>& ca_file,
                                                          const SmtpDeadlines& deadlines) {
  SmtpSettings settings;
  {
    FW_TRY_ASSIGN(db, lock_connection(state));
    FW_TRY_ASSIGN(loaded, load_smtp_settings(*db, state.data_dir));
    settings = std::move(loaded);
  }
  const std::string server = trimmed(settings.server);
  const std::string user = trimmed(settings.user);
  const std::string password = trimmed(settings.password);
  const std::string from_label = trimmed(settings.from_label);
  // The settings are checked first, even with nothing to send.
  if (server.empty()) return fail(std::string(kSmtpServerUnsetText));
  if (user.empty() || password.empty()) return fail(std::string(kSmtpCredentialsUnsetText));

  std::vector<PendingReminder> pending;
  {
    FW_TRY_ASSIGN(db, lock_connection(state));
    FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
    FW_TRY_ASSIGN(found, read_pending_reminders(*db, owner));
    pending = std::move(found);
  }
  if (pending.empty()) return 0;

  const SmtpAccount account{server, settings.port, user, password, ca_file, deadlines};
  FW_TRY(check_smtp_account(account));
  FW_TRY_ASSIGN(from, reminder_sender(from_label, user));

  // A server that did not answer is not waited on again: neither by the rest
  // of the run nor by a run that was queued behind the one that found it.
  bool silent = state.mail_queue.silent_while_waiting(server, settings.port);
  std::vector<std::string> errors;
  std::int64_t sent = 0;
  for (const auto& reminder : pending) {
    const std::string month = receipt_month_label(reminder.mois);
    const auto not_sent = [&](std::string_view reason) {
      errors.push_back(mail_not_sent_text(reminder.locataire_nom, month, reason));
    };
    if (silent) {
      not_sent(kServerSilentText);
      continue;
    }
    const std::string email = trimmed(reminder.email);
    if (email.empty()) {
      not_sent(kTenantEmailUnsetText);
      continue;
    }
    auto to = parse_mailbox(email);
    if (!to) {
      not_sent(recipient_invalid_text(to.error()));
      continue;
    }
    const MailMessage message{from, std::move(*to), reminder_subject(reminder), reminder_body(reminder), {}};
    // The connection stays free while the server is talked to.
    if (auto delivered = send_mail(account, message); !delivered) {
      not_sent(smtp_failure_text(delivered.error()));
      if (delivered.error().server_silent) {
        silent = true;
        state.mail_queue.found_silent(server, settings.port);
      }
      continue;
    }
    ++sent;
    FW_TRY_ASSIGN(db, lock_connection(state));
    if (auto marked = db->exec("UPDATE reminder_event SET status = 'sent', sent_at = CURRENT_TIMESTAMP WHERE id = ?1",
                               reminder.id);
        !marked) {
      // Left pending, it would go out again on the next run: the user must know.
      errors.push_back(reminder_not_marked_text(reminder.locataire_nom, month, marked.error()));
    }
  }

  if (errors.empty()) return sent;
  const std::string lines = fmt::format("{}", fmt::join(errors, " | "));
  if (sent == 0) return fail(lines);
  return fail(reminders_partly_sent_text(sent, errors.size(), lines));
}

Result<std::int64_t> send_arrears_reminder_emails(AppState& state) {
  return send_arrears_reminder_emails_with_ca(state, std::nullopt);
}

}  // namespace fw
