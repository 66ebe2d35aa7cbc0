#include "commands/email.hpp"

#include <cerrno>

#include "pdf/quittance_pdf.hpp"
#include "services/document_storage_service.hpp"
#include "services/owner_scope_service.hpp"
#include "services/smtp_client.hpp"
#include "services/smtp_settings.hpp"
#include "services/texts/email.hpp"
#include "services/texts/shared.hpp"
#include "util/safe_files.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string fill_template(const std::string& pattern, std::string_view mois, std::string_view locataire) {
  return replace_all(replace_all(pattern, "{mois}", mois), "{locataire}", locataire);
}

Result<std::string> read_pdf(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return fail(read_pdf_failed_text(bytes.error()));
  return bytes;
}

// The sender: a full mailbox when the text has an "@", else the text is the
// display name in front of the SMTP user's address, else the user alone.
Result<Mailbox> sender_mailbox(const std::string& from_label, const std::string& user) {
  if (from_label.find('@') != std::string::npos) {
    auto parsed = parse_mailbox(from_label);
    if (!parsed) return fail(receipt_sender_invalid_text(parsed.error()));
    return parsed;
  }
  if (!from_label.empty()) {
    auto address = parse_address(user);
    if (!address) return fail(smtp_user_invalid_text(address.error()));
    address->name = from_label;
    return address;
  }
  auto parsed = parse_mailbox(user);
  if (!parsed) return fail(receipt_sender_invalid_text(parsed.error()));
  return parsed;
}

// Where and what one receipt is sent.
struct ReceiptMail {
  std::string email;
  std::string pdf_path;
  std::string nom;
  std::string mois;
  bool paid_in_full = true;  // the month's paper is a quittance, not a payment receipt
};
FW_RECORD(ReceiptMail, email, pdf_path, nom, mois, paid_in_full)

// What a send learnt on its way, for its caller's report.
struct SendTrace {
  std::optional<ReceiptMail> receipt;  // once read
  bool delivered = false;              // the server took the message
  bool server_silent = false;          // no connection, or no answer in time
  std::string server;                  // the server it was sent to
  std::uint16_t port = 0;
};

// Sends one receipt. A batch passes the SMTP settings it loaded once; alone
// (`batch_settings` null) they are loaded here. Either way a load error is
// reported only once the receipt itself is found sendable.
Result<void> send_one(AppState& state, std::int64_t quittance_id, const Result<SmtpSettings>* batch_settings,
                      const std::optional<std::filesystem::path>& ca_file, const SmtpDeadlines& deadlines,
                      SendTrace& trace) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // A remainder of half a cent or more is one cent once read as an amount (month_paid_in_full).
  FW_TRY_ASSIGN(found, db->query_optional<ReceiptMail>(R"sql(
    SELECT COALESCE(l.email, '') AS email, COALESCE(q.pdf_path, '') AS pdf_path, l.nom, q.mois,
           NOT (typeof(lm.reste_a_charge) IN ('integer', 'real') AND lm.reste_a_charge >= 0.005) AS paid_in_full
      FROM quittance q JOIN locataire l ON l.id = q.locataire_id
      LEFT JOIN loyer_mensuel lm ON lm.locataire_id = q.locataire_id AND lm.mois = q.mois
     WHERE q.id = ?1)sql",
                                                       quittance_id));
  if (!found) return fail(std::string(kReceiptNotFoundText));
  trace.receipt = *found;
  const auto& [raw_email, raw_pdf_path, nom, mois, paid_in_full] = *found;
  const std::string email = trimmed(raw_email);
  if (email.empty()) return fail(std::string(kTenantEmailUnsetText));
  const std::string pdf_path = trimmed(raw_pdf_path);
  if (pdf_path.empty()) return fail(std::string(kPdfNotGeneratedText));
  const Result<SmtpSettings> loaded = batch_settings ? *batch_settings : load_smtp_settings(*db, state.data_dir);
  if (!loaded) return fail(loaded.error());
  const SmtpSettings& settings = *loaded;
  FW_TRY_ASSIGN(folders, documents_folders_in_use(*db, state.default_documents_dir));
  db.release();

  const std::string server = trimmed(settings.server);
  const std::string user = trimmed(settings.user);
  const std::string password = trimmed(settings.password);
  const std::string from_label = trimmed(settings.from_label);
  if (server.empty()) return fail(std::string(kSmtpServerUnsetShortText));
  if (user.empty()) return fail(std::string(kSmtpUserUnsetText));
  if (password.empty()) return fail(std::string(kSmtpPasswordUnsetText));

  const std::string label = receipt_month_label(mois);
  MailMessage message;
  // The built-in texts name the paper attached: a month with a remainder gets a receipt, not a quittance.
  message.subject = settings.email_subject.empty() ? receipt_mail_subject(paid_in_full, label)
                                                   : fill_template(settings.email_subject, label, nom);
  message.body = settings.email_body.empty() ? receipt_mail_body(paid_in_full, label, settings.from_label)
                                             : fill_template(settings.email_body, label, nom);

  // Only the program's own receipt file is attached, read where it was checked.
  FW_TRY_ASSIGN(pdf_file, locate_stored_file(pdf_path, folders, receipt_sub_folders(mois)));
  if (!pdf_file) return fail(read_pdf_failed_text(errno_text(ENOENT)));
  FW_TRY_ASSIGN(pdf, read_pdf(*pdf_file));
  const std::string file_name = path_text(std::filesystem::path(pdf_path).filename());

  FW_TRY_ASSIGN(from, sender_mailbox(from_label, user));
  auto to = parse_mailbox(email);
  if (!to) return fail(recipient_invalid_text(to.error()));
  message.from = std::move(from);
  message.to = std::move(*to);
  message.attachments.push_back(MailAttachment{file_name, "application/pdf", std::move(pdf)});

  const SmtpAccount account{server, settings.port, user, password, ca_file, deadlines};
  trace.server = server;
  trace.port = settings.port;
  if (auto sent = send_mail(account, message); !sent) {
    const auto& failure = sent.error();
    trace.server_silent = failure.server_silent;
    if (failure.stage == SmtpFailure::Stage::Setup) return fail(failure.message);
    if (failure.cause.empty()) return fail(smtp_error_text(failure.message));
    return fail(smtp_error_text(failure.message, failure.cause));
  }

  trace.delivered = true;
  FW_TRY(db.reacquire());
  return db->exec("UPDATE quittance SET etat_id = 3, date_envoi = CURRENT_TIMESTAMP WHERE id = ?1", quittance_id);
}

// A receipt of the batch, named as its errors name it.
struct ReadyReceipt {
  std::int64_t id = 0;
  std::string nom;
  std::string mois;
};
FW_RECORD(ReadyReceipt, id, nom, mois)

// A failed send named by its tenant and month; delivered, it only lacks its state.
std::string named_failure(const std::string& nom, const std::string& mois, const SendTrace& trace,
                          std::string_view reason) {
  const std::string month = receipt_month_label(mois);
  if (trace.delivered) return receipt_not_marked_text(nom, month, reason);
  return mail_not_sent_text(nom, month, reason);
}

}  // namespace

Result<void> send_quittance_email_with_ca(AppState& state, std::int64_t quittance_id,
                                          const std::optional<std::filesystem::path>& ca_file,
                                          const SmtpDeadlines& deadlines) {
  SendTrace trace;
  auto sent = send_one(state, quittance_id, nullptr, ca_file, deadlines, trace);
  // Before its receipt is read, an error has nobody to name.
  if (sent || !trace.receipt) return sent;
  if (trace.server_silent) state.mail_queue.found_silent(trace.server, trace.port);
  return fail(named_failure(trace.receipt->nom, trace.receipt->mois, trace, sent.error()));
}

Result<std::int64_t> send_all_ready_quittances_with_ca(AppState& state,
                                                       const std::optional<std::filesystem::path>& ca_file,
                                                       const SmtpDeadlines& deadlines) {
  std::vector<ReadyReceipt> ready;
  Result<SmtpSettings> settings;  // once for the batch
  {
    FW_TRY_ASSIGN(db, lock_connection(state));
    FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
    FW_TRY_ASSIGN(found, db->query_all<ReadyReceipt>(R"sql(
      SELECT q.id, COALESCE(l.nom, '') AS nom, q.mois
        FROM quittance q JOIN etat_quittance_ref e ON e.id = q.etat_id
        LEFT JOIN locataire l ON l.id = q.locataire_id
       WHERE q.owner_id = ?1 AND e.code = 'VALIDEE'
       ORDER BY q.id)sql",
                                                     owner));
    ready = std::move(found);
    if (ready.empty()) return 0;
    settings = load_smtp_settings(*db, state.data_dir);
  }
  // Settings that cannot send any receipt are reported once, not once per receipt.
  if (!settings) return fail(settings.error());
  const std::string server = trimmed(settings->server);
  if (server.empty()) return fail(std::string(kSmtpServerUnsetText));
  if (trimmed(settings->user).empty() || trimmed(settings->password).empty()) {
    return fail(std::string(kSmtpCredentialsUnsetText));
  }

  // A server that did not answer is not waited on again: neither by the rest
  // of the batch nor by a batch that was queued behind the one that found it.
  bool silent = state.mail_queue.silent_while_waiting(server, settings->port);
  std::int64_t sent = 0;
  std::vector<std::string> failures;
  for (const auto& receipt : ready) {
    if (silent) {
      failures.push_back(mail_not_sent_text(receipt.nom, receipt_month_label(receipt.mois), kServerSilentText));
      continue;
    }
    SendTrace trace;
    auto result = send_one(state, receipt.id, &settings, ca_file, deadlines, trace);
    if (result) {
      ++sent;
      continue;
    }
    failures.push_back(named_failure(receipt.nom, receipt.mois, trace, result.error()));
    if (trace.server_silent) {
      silent = true;
      state.mail_queue.found_silent(trace.server, trace.port);
    }
  }
  if (!failures.empty()) return fail(batch_failures_text(sent, kEmailsSentText, failures));
  return sent;
}

Result<void> send_quittance_email(AppState& state, std::int64_t quittance_id) {
  return send_quittance_email_with_ca(state, quittance_id, std::nullopt);
}

Result<std::int64_t> send_all_ready_quittances(AppState& state) {
  return send_all_ready_quittances_with_ca(state, std::nullopt);
}

}  // namespace fw
