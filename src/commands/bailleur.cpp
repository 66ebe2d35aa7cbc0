/*
 * Reads and writes the landlord row of the active owner. Both commands lock the connection first
 * and resolve the owner on it, so a caller never passes an owner. Saving looks the row up, updates
 * or inserts it and logs the change, all inside one transaction.
 */
#include "commands/bailleur.hpp"

#include "services/audit_service.hpp"
#include "services/config_store.hpp"
#include "services/owner_scope_service.hpp"

namespace fw {

Result<Bailleur> get_bailleur(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // The record's text fields are plain strings, so a NULL column is read as empty text.
  FW_TRY_ASSIGN(found, db->query_optional<Bailleur>(R"sql(
    SELECT id, COALESCE(nom, '') AS nom, COALESCE(societe, '') AS societe, COALESCE(adresse, '') AS adresse,
           COALESCE(codepostal, '') AS codepostal, COALESCE(ville, '') AS ville, COALESCE(siret, '') AS siret,
           COALESCE(email, '') AS email, COALESCE(telephone, '') AS telephone,
           COALESCE(signature_path, '') AS signature_path
      FROM bailleur
     WHERE owner_id = ?1
     LIMIT 1)sql",
                                                    owner));
  // An owner without a row gets an empty record with id 0, not an error.
  return found.value_or(Bailleur{});
}

Result<void> save_bailleur(AppState& state, Bailleur bailleur) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // The write lock is taken before the lookup, so no other connection can insert a row between the
  // SELECT and the INSERT.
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
  // Logged before the commit and on the same connection; the action is "UPDATE" for a first insert
  // too.
  log_audit(*db, "UPDATE", "bailleur", std::nullopt, "Bailleur", "");
  FW_TRY(tx.commit());
  return {};
}

}  // namespace fw
