/*
 * Reads and writes the mail settings as separate configuration entries, with the password
 * enciphered before it is stored. Reading only reports whether a password exists. Saving first
 * decides what should happen to the password, then writes the entries and the audit record in one
 * transaction.
 */
#include "commands/smtp.hpp"

#include "services/audit_service.hpp"
#include "services/config_store.hpp"
#include "services/smtp_crypto.hpp"
#include "services/smtp_settings.hpp"

namespace fw {

Result<SmtpConfigView> get_smtp_config(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(stored, read_stored_smtp_settings(*db));
  // The stored text counts as a password only when it isn't empty, so the "" that clearing leaves
  // behind reads as none set.
  return SmtpConfigView{
      {stored.server, stored.port, stored.user, "", stored.from_label, stored.email_subject, stored.email_body},
      !stored.password.empty()};
}

Result<void> save_smtp_config(AppState& state, SmtpConfig config, std::optional<bool> clear_password) {
  const bool clearing = clear_password.value_or(false);
  // Contradictory input is refused before the connection is locked or anything is written.
  if (clearing && !config.password.empty()) return fail(std::string(kSmtpPasswordClearAndTypeText));
  FW_TRY_ASSIGN(db, lock_connection(state));
  // The password to store, if any. The page never receives the password: an
  // empty one keeps what is stored (enciphering a password that an older
  // version kept in clear), unless the page asks for it to be cleared.
  std::optional<std::string> clear_text;
  if (!config.password.empty()) {
    clear_text = std::move(config.password);
  } else if (!clearing) {
    FW_TRY_ASSIGN(current, get_config_value(*db, "smtp_password"));
    if (current && !current->empty() && !is_encrypted_smtp_password(*current)) clear_text = std::move(*current);
  }
  // Three outcomes: no value leaves the stored entry untouched, "" clears it, and any other text
  // replaces it.
  std::optional<std::string> stored_password;
  if (clear_text) {
    // The key is obtained only when there is something to encipher, and a failure here returns
    // before any setting changes.
    FW_TRY_ASSIGN(key, load_or_create_smtp_key(state.data_dir));
    stored_password = encrypt_smtp_password(*clear_text, key);
  } else if (clearing) {
    stored_password = "";
  }

  // A failing write returns before the commit, so server, user and password can't be saved half
  // changed.
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(put_config_value(*db, "smtp_server", config.server));
  FW_TRY(put_config_value(*db, "smtp_port", std::to_string(config.port)));
  FW_TRY(put_config_value(*db, "smtp_user", config.user));
  if (stored_password) FW_TRY(put_config_value(*db, "smtp_password", *stored_password));
  FW_TRY(put_config_value(*db, "smtp_from_label", config.from_label));
  FW_TRY(put_config_value(*db, "smtp_email_subject", config.email_subject));
  FW_TRY(put_config_value(*db, "smtp_email_body", config.email_body));
  log_audit(*db, "UPDATE", "smtp_config", std::nullopt, "SMTP", "");
  FW_TRY(tx.commit());
  return {};
}

}  // namespace fw
