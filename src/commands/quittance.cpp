#include "commands/quittance.hpp"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "pdf/quittance_pdf.hpp"
#include "services/audit_service.hpp"
#include "services/batch.hpp"
#include "services/document_storage_service.hpp"
#include "services/owner_scope_service.hpp"
#include "services/texts/quittance.hpp"
#include "services/texts/shared.hpp"
#include "util/dates.hpp"
#include "util/safe_files.hpp"

namespace fw {

namespace {

namespace fs = std::filesystem;

fs::path quittances_dir(const fs::path& documents) {
  fs::path folder = receipts_folder(documents);
  std::error_code ignored;  // a folder that cannot be made shows up when the file is written
  fs::create_directories(folder, ignored);
  return folder;
}

// The state, file and month of a receipt to archive.
struct ArchiveSource {
  std::string code;
  std::optional<std::string> pdf_path;
  std::string mois;
};
FW_RECORD(ArchiveSource, code, pdf_path, mois)

// A receipt's file and the month that names its archive folder.
struct ReceiptFile {
  std::optional<std::string> pdf_path;
  std::string mois;
};
FW_RECORD(ReceiptFile, pdf_path, mois)

}  // namespace

Result<std::vector<Quittance>> list_quittances(AppState& state, std::optional<std::int64_t> locataire_id,
                                               std::optional<std::string> annee) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // A filter not given is a constant test, so that the planner can use the
  // tenant's index when one is given. A plain prefix: "%" or "_" in the year
  // are characters, not LIKE wildcards.
  std::string sql = R"sql(
    SELECT q.id, q.locataire_id, l.nom AS loc_nom, COALESCE(l.email, '') AS loc_email, q.mois, q.pdf_path, q.etat_id,
           COALESCE(e.label, '?') AS etat_label, q.date_gen, q.date_envoi, q.date_archivage
      FROM quittance q
      JOIN locataire l ON l.id = q.locataire_id
      LEFT JOIN etat_quittance_ref e ON e.id = q.etat_id
     WHERE q.owner_id = ?1 AND l.owner_id = ?1)sql";
  sql += locataire_id ? " AND q.locataire_id = ?2" : " AND ?2 IS NULL";
  sql += annee ? " AND substr(q.mois, 1, length(?3)) = ?3" : " AND ?3 IS NULL";
  sql += " ORDER BY q.mois DESC, l.nom ASC";
  return db->query_all<Quittance>(sql, owner, locataire_id, annee);
}

Result<void> set_quittance_state(AppState& state, std::int64_t id, std::string code) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(etat, db->query_optional<std::int64_t>("SELECT id FROM etat_quittance_ref WHERE code = ?1", code));
  if (!etat) return fail(unknown_receipt_state_text(code));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(db->exec(R"sql(
    UPDATE quittance
       SET etat_id = ?1,
           date_envoi = CASE WHEN ?2 = 'ENVOYEE' THEN CURRENT_TIMESTAMP ELSE date_envoi END
     WHERE id = ?3 AND owner_id = ?4)sql",
                  *etat, code, id, owner));
  // The journal's label; none for a receipt that is not there.
  FW_TRY_ASSIGN(label, db->query_optional<std::optional<std::string>>(
                           "SELECT l.nom || ' / ' || q.mois FROM quittance q JOIN locataire l ON l.id = "
                           "q.locataire_id WHERE q.id = ?1",
                           id));
  log_audit(*db, code, "quittance", id, label ? label->value_or("") : "", "");
  return tx.commit();
}

Result<void> delete_quittance(AppState& state, std::int64_t id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(code, db->query_optional<std::string>(R"sql(
    SELECT e.code FROM quittance q JOIN etat_quittance_ref e ON e.id = q.etat_id
     WHERE q.id = ?1 AND q.owner_id = ?2)sql",
                                                      id, owner));
  if (!code) return fail(std::string(kReceiptNotFoundText));
  if (*code == "ENVOYEE" || *code == "ARCHIVEE") {
    return fail(std::string(kDeleteSentReceiptText));
  }
  return db->exec("DELETE FROM quittance WHERE id = ?1 AND owner_id = ?2", id, owner);
}

Result<void> archive_quittance(AppState& state, std::int64_t id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(documents, resolve_documents_base_dir(*db, state.default_documents_dir));
  FW_TRY_ASSIGN(row, db->query_optional<ArchiveSource>(R"sql(
    SELECT e.code, q.pdf_path, q.mois FROM quittance q JOIN etat_quittance_ref e ON e.id = q.etat_id
     WHERE q.id = ?1 AND q.owner_id = ?2)sql",
                                                       id, owner));
  if (!row) return fail(std::string(kReceiptNotFoundText));
  const auto& [code, pdf_path, mois] = *row;
  if (code != "ENVOYEE") return fail(std::string(kArchiveUnsentReceiptText));

  // Only a receipt filed by the program moves, from wherever a documents
  // folder in use holds it.
  std::optional<fs::path> file;
  if (pdf_path) {
    FW_TRY_ASSIGN(folders, documents_folders_in_use(*db, state.default_documents_dir));
    FW_TRY_ASSIGN(found, locate_stored_file(*pdf_path, folders, receipt_sub_folders(mois)));
    file = std::move(found);
  }
  // Without a file to move (no path, no file, no usable month) the receipt is
  // archived where it is; a file that is there but cannot be moved is an error.
  const auto sub_folder = archive_sub_folder(mois);
  if (file && sub_folder) {
    const fs::path& source = *file;
    const fs::path target_folder = documents / *sub_folder;
    std::error_code ec;
    fs::create_directories(target_folder, ec);
    if (ec) return fail(archive_folder_failed_text(ec.message(), path_text(target_folder)));
    auto moved = move_file_into(source, target_folder);
    if (!moved) return fail(archive_failed_text(moved.error()));
    auto updated = db->exec(R"sql(
      UPDATE quittance SET etat_id = 4, pdf_path = ?1, date_archivage = CURRENT_TIMESTAMP
       WHERE id = ?2 AND owner_id = ?3)sql",
                            path_text(*moved), id, owner);
    if (!updated) {
      // The row still names the old place: put the file back there.
      (void)move_file_into(*moved, source.parent_path());
      return updated;
    }
    return {};
  }
  return db->exec(
      "UPDATE quittance SET etat_id = 4, date_archivage = CURRENT_TIMESTAMP WHERE id = ?1 AND owner_id = ?2", id,
      owner);
}

Result<std::optional<std::string>> open_pdf(AppState& state, std::int64_t id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(row, db->query_optional<ReceiptFile>(
                         "SELECT pdf_path, mois FROM quittance WHERE id = ?1 AND owner_id = ?2", id, owner));
  if (!row) return fail(std::string(kReceiptNotFoundText));
  // The path as stored, once it names the program's own file (or nothing yet).
  if (row->pdf_path) {
    FW_TRY_ASSIGN(folders, documents_folders_in_use(*db, state.default_documents_dir));
    FW_TRY(locate_stored_file(*row->pdf_path, folders, receipt_sub_folders(row->mois)));
  }
  return std::move(row->pdf_path);
}

Result<void> open_quittances_folder(AppState& state) {
  fs::path documents;
  {
    FW_TRY_ASSIGN(db, lock_connection(state));
    FW_TRY_ASSIGN(resolved, resolve_documents_base_dir(*db, state.default_documents_dir));
    documents = std::move(resolved);
  }
  if (!state.launch) return fail(std::string(kNoFolderOpenerText));
  return state.launch(quittances_dir(documents).string());
}

Result<std::string> generate_quittance(AppState& state, std::int64_t locataire_id, std::string mois) {
  FW_TRY(validate_mois(mois));
  ReceiptSource source;
  {
    FW_TRY_ASSIGN(db, lock_connection(state));
    FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
    FW_TRY_ASSIGN(read, read_receipt_source(*db, owner, state.default_documents_dir));
    source = std::move(read);
  }
  prepare_signature(source);
  remove_abandoned_receipt_files(receipts_folder(source.documents));
  return generate_receipt(state, source, locataire_id, mois);
}

Result<std::int64_t> generate_all_locataires_for_mois(AppState& state, std::string mois) {
  FW_TRY(validate_mois(mois));
  std::vector<std::int64_t> ids;
  // Read once for the batch; when it fails, every tenant fails with its error.
  Result<ReceiptSource> source;
  {
    FW_TRY_ASSIGN(db, lock_connection(state));
    FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
    FW_TRY_ASSIGN(found, db->query_all<std::int64_t>(R"sql(
      SELECT l.id FROM locataire l JOIN loyer_mensuel m ON m.locataire_id = l.id
       WHERE m.mois = ?1 AND l.owner_id = ?2 AND l.deleted_at IS NULL AND m.owner_id = ?2
       GROUP BY l.id
       ORDER BY l.nom ASC, l.id ASC)sql",
                                                     mois, owner));
    ids = std::move(found);
    if (!ids.empty()) source = read_receipt_source(*db, owner, state.default_documents_dir);
  }
  if (source) {
    prepare_signature(*source);
    remove_abandoned_receipt_files(receipts_folder(source->documents));
  }
  std::vector<Result<std::string>> results;
  if (source) results = generate_receipts(state, *source, ids, mois);
  std::size_t next = 0;
  return run_batch(ids, kReceiptsGeneratedText, kReceiptBatchItem, [&](std::int64_t) -> Status {
    if (!source) return fail(source.error());
    FW_TRY(results[next++]);
    return {};
  });
}

}  // namespace fw
