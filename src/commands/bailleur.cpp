#include "commands/bailleur.hpp"

#include "lib/command_table.hpp"
#include "services/audit_service.hpp"
#include "services/config_store.hpp"
#include "services/owner_scope_service.hpp"
#include "services/smtp_crypto.hpp"
#include "services/smtp_settings.hpp"

namespace fw {

// ---- landlord identity --------------------------------------------------------

Result<Bailleur> get_bailleur(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(found, db->query_optional<Bailleur>(R"sql(
    SELECT id, COALESCE(nom, ''), COALESCE(societe, ''), COALESCE(adresse, ''), COALESCE(codepostal, ''),
           COALESCE(ville, ''), COALESCE(siret, ''), COALESCE(email, ''), COALESCE(telephone, ''),
           COALESCE(signature_path, '')
      FROM bailleur
     WHERE owner_id = ?1
     LIMIT 1)sql",
                                                    owner));
  return found.value_or(Bailleur{});
}

Result<void> save_bailleur(AppState& state, Bailleur bailleur) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // The row is always the active owner's; the record's id is not trusted.
  FW_TRY_ASSIGN(row_id, db->query_optional<std::int64_t>("SELECT id FROM bailleur WHERE owner_id = ?1 LIMIT 1", owner));
  if (row_id) {
    FW_TRY(db->exec(R"sql(
      UPDATE bailleur
         SET nom = ?1, societe = ?2, adresse = ?3, codepostal = ?4, ville = ?5, siret = ?6, email = ?7,
             telephone = ?8, signature_path = ?9, updated_at = CURRENT_TIMESTAMP
       WHERE id = ?10 AND owner_id = ?11)sql",
                    bailleur.nom, bailleur.societe, bailleur.adresse, bailleur.codepostal, bailleur.ville,
                    bailleur.siret, bailleur.email, bailleur.telephone, bailleur.signature_path, *row_id, owner));
  } else {
    FW_TRY(db->exec(R"sql(
      INSERT INTO bailleur (owner_id, nom, societe, adresse, codepostal, ville, siret, email, telephone, signature_path)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))sql",
                    owner, bailleur.nom, bailleur.societe, bailleur.adresse, bailleur.codepostal, bailleur.ville,
                    bailleur.siret, bailleur.email, bailleur.telephone, bailleur.signature_path));
  }
  log_audit(*db, "UPDATE", "bailleur", std::nullopt, "Bailleur", "");
  FW_TRY(tx.commit());
  return {};
}

// ---- SMTP settings ------------------------------------------------------------

Result<SmtpConfigView> get_smtp_config(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  const SmtpSettings stored = read_stored_smtp_settings(*db);
  return SmtpConfigView{stored.server,     stored.port,          stored.user,       "",
                        stored.from_label, stored.email_subject, stored.email_body, !stored.password.empty()};
}

Result<void> save_smtp_config(AppState& state, SmtpConfig config) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // The password to encipher, if any. The page never receives the password:
  // an empty one keeps what is stored, enciphering a password that an older
  // version kept in clear.
  std::optional<std::string> clear_password;
  if (!config.password.empty()) {
    clear_password = std::move(config.password);
  } else {
    FW_TRY_ASSIGN(current, get_config_value(*db, "smtp_password"));
    if (current && !current->empty() && !is_encrypted_smtp_password(*current)) clear_password = std::move(*current);
  }
  std::optional<std::string> stored_password;
  if (clear_password) {
    FW_TRY_ASSIGN(key, load_or_create_smtp_key(state.data_dir));
    stored_password = encrypt_smtp_password(*clear_password, key);
  }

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

void register_bailleur_commands(CommandTable& table) {
  table.add("get_bailleur", &get_bailleur);
  table.add("save_bailleur", &save_bailleur, {"bailleur"});
  table.add("get_smtp_config", &get_smtp_config);
  table.add("save_smtp_config", &save_smtp_config, {"config"});
}

}  // namespace fw
