#include "services/receipt_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "services/document_storage_service.hpp"
#include "services/texts/shared.hpp"
#include "util/dates.hpp"
#include "util/safe_files.hpp"

namespace fw {

namespace {

namespace fs = std::filesystem;

// The tenant's name as it goes into a file name: blanks, "&", ".", "/" and
// control characters (NUL included) become "_"; cut to at most `max_bytes`
// on a UTF-8 character boundary.
std::string safe_file_name(std::string_view nom, std::size_t max_bytes) {
  std::string out(nom);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '&' || c == '.' || c == '/' || byte < 0x20 || byte == 0x7f) c = '_';
  }
  if (out.size() > max_bytes) {
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

Result<std::optional<ReceiptLandlord>> read_landlord(Database& db, std::int64_t owner) {
  return db.query_optional<ReceiptLandlord>(R"sql(
    SELECT COALESCE(nom, '') AS nom, COALESCE(societe, '') AS societe, COALESCE(adresse, '') AS adresse,
           COALESCE(codepostal, '') AS codepostal, COALESCE(ville, '') AS ville, COALESCE(siret, '') AS siret,
           COALESCE(signature_path, '') AS signature_path
      FROM bailleur WHERE owner_id = ?1 ORDER BY id LIMIT 1)sql",
                                            owner);
}

// The statements that read a receipt's rows.
struct ReceiptReads {
  Statement tenant;
  Statement month;
  Statement expenses;
  Statement path_taken;

  static Result<ReceiptReads> prepare(Database& db) {
    // The rent and charges printed are those the month is owed under, so that
    // the lines add up to its total; a month without a row is refused below.
    FW_TRY_ASSIGN(tenant, db.prepare(R"sql(
      SELECT t.nom, COALESCE(t.adresse, '') AS adresse, COALESCE(t.codepostal, '') AS codepostal,
             COALESCE(t.ville, '') AS ville, COALESCE(t.logement, '') AS logement, COALESCE(t.email, '') AS email,
             COALESCE(m.loyer_du, t.loyer) AS loyer, COALESCE(m.charges_du, t.charges) AS charges
        FROM locataire t
        LEFT JOIN loyer_mensuel m ON m.locataire_id = t.id AND m.mois = ?3 AND m.owner_id = ?2
       WHERE t.id = ?1 AND t.owner_id = ?2 AND t.deleted_at IS NULL)sql"));
    FW_TRY_ASSIGN(month, db.prepare(R"sql(
      SELECT mois, paiement_date, montant_locataire, montant_caf, total_depenses, total_du, total_percu,
             reste_a_charge, encours_cumule
        FROM loyer_mensuel WHERE locataire_id = ?1 AND mois = ?2 AND owner_id = ?3)sql"));
    FW_TRY_ASSIGN(
        expenses,
        db.prepare("SELECT label, montant FROM depense WHERE locataire_id = ?1 AND mois = ?2 ORDER BY label"));
    FW_TRY_ASSIGN(path_taken, db.prepare("SELECT 1 FROM quittance WHERE pdf_path = ?1 AND locataire_id <> ?2 LIMIT 1"));
    return ReceiptReads{std::move(tenant), std::move(month), std::move(expenses), std::move(path_taken)};
  }
};

// The receipt's file in the receipts folder. Two tenants whose names give the
// same file name never share it: the second one gets its id before ".pdf".
// `claimed` holds the files a batch has given so far (to be recorded), each
// with its tenant. The name is cut so that the file's name with the id, and
// its temporary name while it is written, stay within the file system's limit.
Result<fs::path> receipt_path(ReceiptReads& reads, const fs::path& folder, std::int64_t locataire_id,
                              std::string_view nom, const std::string& mois,
                              const std::map<std::string, std::int64_t>& claimed) {
  // "quittance_" + name + "_" + month + "_" + id (at most 20 characters) + ".pdf"
  const std::size_t fixed = 10 + 1 + mois.size() + 1 + 20 + 4;
  const std::size_t limit = kMaxFileNameBytes - kReplacingTempBytes;
  const std::size_t room = fixed < limit ? limit - fixed : 0;
  const std::string stem = fmt::format("quittance_{}_{}", safe_file_name(nom, room), mois);
  const fs::path plain = folder / (stem + ".pdf");
  const std::string plain_text = path_text(plain);
  if (auto given = claimed.find(plain_text); given != claimed.end() && given->second != locataire_id) {
    return folder / fmt::format("{}_{}.pdf", stem, locataire_id);
  }
  FW_TRY_ASSIGN(taken, reads.path_taken.first<std::int64_t>(plain_text, locataire_id));
  if (!taken) return plain;
  return folder / fmt::format("{}_{}.pdf", stem, locataire_id);
}

// A batch's receipts are read, written and recorded this many at a time.
constexpr std::size_t kReceiptChunk = 256;

// One receipt ready to be drawn.
struct PendingReceipt {
  std::size_t index = 0;  // in the batch
  ReceiptContent content;
  fs::path output;
};

// What a receipt prints, and its file; fails with kDonneesManquantes when
// there is no landlord identity or no rent row for the month.
Result<PendingReceipt> read_receipt(ReceiptReads& reads, const ReceiptSource& source, std::int64_t locataire_id,
                                    const std::string& mois, const std::map<std::string, std::int64_t>& claimed) {
  if (!source.landlord) return fail(std::string(kDonneesManquantes));
  const std::int64_t owner = source.owner;
  PendingReceipt receipt;
  receipt.content.landlord = *source.landlord;
  FW_TRY_ASSIGN(tenant, reads.tenant.first<ReceiptTenant>(locataire_id, owner, mois));
  if (!tenant) return fail(std::string(kLocataireIntrouvable));
  receipt.content.tenant = std::move(*tenant);
  FW_TRY_ASSIGN(month, reads.month.first<ReceiptMonth>(locataire_id, mois, owner));
  if (!month) return fail(std::string(kDonneesManquantes));
  receipt.content.month = std::move(*month);
  FW_TRY_ASSIGN(expenses, reads.expenses.all<ReceiptExpense>(locataire_id, mois));
  receipt.content.expenses = std::move(expenses);
  FW_TRY_ASSIGN(output, receipt_path(reads, receipts_folder(source.documents), locataire_id, receipt.content.tenant.nom,
                                     mois, claimed));
  receipt.output = std::move(output);
  return receipt;
}

}  // namespace

// The caller holds the connection.
Result<ReceiptSource> read_receipt_source(Database& db, std::int64_t owner, const fs::path& default_documents) {
  FW_TRY_ASSIGN(documents, resolve_documents_base_dir(db, default_documents));
  ReceiptSource source{.owner = owner, .documents = std::move(documents), .landlord = {}, .signature = {}};
  FW_TRY_ASSIGN(landlord, read_landlord(db, owner));
  source.landlord = std::move(landlord);
  return source;
}

// Decodes the landlord's signature; done without the connection.
void prepare_signature(ReceiptSource& source) {
  if (source.landlord) source.signature = load_signature_jpeg(source.landlord->signature_path);
}

// Renders the receipts of the tenants `ids` for the month and records each in
// state VALIDEE; answers, in the order of `ids`, each file's path or the
// tenant's error. A chunk's rows are read under the connection, its files
// drawn and written without it and made durable together (no file is ever
// half-written under its name), then its receipts recorded in one transaction.
// The caller must not hold the connection.
std::vector<Result<std::string>> generate_receipts(AppState& state, const ReceiptSource& source,
                                                   std::span<const std::int64_t> ids, const std::string& mois) {
  std::vector<Result<std::string>> results(ids.size());
  std::map<std::string, std::int64_t> claimed;
  for (std::size_t first = 0; first < ids.size(); first += kReceiptChunk) {
    const std::size_t last = std::min(ids.size(), first + kReceiptChunk);
    auto fail_rest = [&](const std::string& error) {
      for (std::size_t i = first; i < last; ++i) {
        if (results[i]) results[i] = fail(error);
      }
    };

    std::vector<PendingReceipt> pending;
    {
      auto db = lock_connection(state);
      if (!db) {
        fail_rest(db.error());
        continue;
      }
      auto reads = ReceiptReads::prepare(**db);
      if (!reads) {
        fail_rest(reads.error());
        continue;
      }
      for (std::size_t i = first; i < last; ++i) {
        auto receipt = read_receipt(*reads, source, ids[i], mois, claimed);
        if (!receipt) {
          results[i] = fail(receipt.error());
          continue;
        }
        receipt->index = i;
        claimed.emplace(path_text(receipt->output), ids[i]);
        pending.push_back(std::move(*receipt));
      }
    }

    // The writer makes the receipts folder when it is missing.
    ReplacingBatch files;
    std::vector<std::size_t> written;  // indexes in `pending`, in the order added
    for (std::size_t p = 0; p < pending.size(); ++p) {
      auto bytes = render_quittance_document(pending[p].content, source.signature);
      Status added = bytes ? files.add(pending[p].output, *bytes) : Status(fail(bytes.error()));
      if (!added) {
        results[pending[p].index] = fail(pdf_generation_failed_text(added.error()));
        continue;
      }
      written.push_back(p);
    }
    const auto outcomes = files.commit();
    std::vector<std::size_t> recorded;
    for (std::size_t w = 0; w < written.size(); ++w) {
      const auto& receipt = pending[written[w]];
      if (outcomes[w]) {
        recorded.push_back(written[w]);
      } else {
        results[receipt.index] = fail(pdf_generation_failed_text(outcomes[w].error()));
      }
    }
    if (recorded.empty()) continue;

    auto db = lock_connection(state);
    auto tx = db ? (*db)->begin_immediate() : Result<Transaction>(fail(db.error()));
    if (!tx) {
      for (std::size_t p : recorded) results[pending[p].index] = fail(tx.error());
      continue;
    }
    auto record = (**db).prepare(R"sql(
      INSERT INTO quittance (locataire_id, mois, pdf_path, etat_id, date_gen, date_archivage, owner_id)
      VALUES (?1, ?2, ?3, 2, ?4, NULL, ?5)
      ON CONFLICT(locataire_id, mois) DO UPDATE
         SET pdf_path = excluded.pdf_path, etat_id = 2, date_gen = excluded.date_gen,
             date_archivage = NULL, owner_id = excluded.owner_id)sql");
    if (!record) {
      for (std::size_t p : recorded) results[pending[p].index] = fail(record.error());
      continue;
    }
    const std::string generated_at = format_local(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%S");
    for (std::size_t p : recorded) {
      const auto& receipt = pending[p];
      std::string path = path_text(receipt.output);
      auto inserted = record->run(ids[receipt.index], mois, path, generated_at, source.owner);
      results[receipt.index] =
          inserted ? Result<std::string>(std::move(path)) : Result<std::string>(fail(inserted.error()));
    }
    if (auto committed = tx->commit(); !committed) {
      for (std::size_t p : recorded) {
        if (results[pending[p].index]) results[pending[p].index] = fail(committed.error());
      }
    }
  }
  return results;
}

Result<std::string> generate_receipt(AppState& state, const ReceiptSource& source, std::int64_t locataire_id,
                                     const std::string& mois) {
  const std::int64_t ids[] = {locataire_id};
  return std::move(generate_receipts(state, source, ids, mois).front());
}

}  // namespace fw
