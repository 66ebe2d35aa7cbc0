/*
 * Writes a demonstration data set for one owner and removes it again, with the table demo_seed_row
 * as the link between the two. Seeding runs in one transaction: an owner with no recorded row gets
 * the full set, any other only the buildings and lots that are missing. SeedWriter records the
 * rows it writes, and removal works from those records, not from names. Removal collects ids in
 * the temporary table demo_removal, stops when an outside row depends on one of them, and
 * otherwise deletes rows, files and records before it commits. The constant tables refer to each
 * other by position, so their order matters.
 */
#include "commands/demo_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "services/document_storage_service.hpp"
#include "services/document_store.hpp"
#include "services/owner_scope_service.hpp"
#include "services/rent_ledger.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

// Writes rows and records each in demo_seed_row: `inserted` rows are the
// data set's own; rows it found and reused are recorded as not inserted, so
// that another owner's removal hands them over instead of deleting them.
class SeedWriter {
 public:
  // Keeps a reference, so the Database must outlive the writer. The owner given here is the one
  // every record is filed under.
  SeedWriter(Database& db, std::int64_t owner) : db_(db), owner_(owner) {}

  // For statements that either write their row or fail. One that may skip its row belongs in
  // insert_or_ignore, because here the last rowid would then be that of an earlier row.
  template <class... Args>
  Result<std::int64_t> insert(std::string_view table, std::string_view sql, const Args&... args) {
    FW_TRY(db_.exec(sql, args...));
    // Read before record(), whose own INSERT can move the last rowid.
    const auto id = db_.last_insert_rowid();
    FW_TRY(record(table, id, true));
    return id;
  }

  // An INSERT OR IGNORE: records the row when it was written; answers whether it was.
  template <class... Args>
  Result<bool> insert_or_ignore(std::string_view table, std::string_view sql, const Args&... args) {
    FW_TRY(db_.exec(sql, args...));
    // An ignored INSERT changes no row and leaves the last rowid where it was, so this test has to
    // come before the id is used.
    if (db_.changes() == 0) return false;
    FW_TRY(record(table, db_.last_insert_rowid(), true));
    return true;
  }

  // Called from outside the class with inserted false for rows that were already there, such as a
  // known IRL quarter. Removal gathers only rows recorded with 1.
  Status record(std::string_view table, std::int64_t id, bool inserted) {
    return db_.exec("INSERT INTO demo_seed_row (owner_id, table_name, row_id, inserted) VALUES (?1, ?2, ?3, ?4)",
                    owner_, table, id, inserted ? 1 : 0);
  }

  Database& db() { return db_; }
  std::int64_t owner() const { return owner_; }

 private:
  Database& db_;
  std::int64_t owner_;
};

// The amounts are bound as they stand. The tax, insurance and charges go to yearly columns, while
// mensualite is a monthly payment, which the dashboard multiplies by 12 before adding it to the
// others.
struct DemoBuilding {
  std::string_view nom, adresse, commentaire;
  double valeur_acquisition, taxe_fonciere, assurance_pno, charges_non_recuperables, mensualite, apport;
};
// Lots, works and the charge expenses name a building by its position here. The name is also the
// key by which complete_data_set finds a building again, so a renamed entry would be inserted as a
// new building for owners already seeded.
constexpr std::array<DemoBuilding, 2> kBuildings = {{
    {"Demo Residence Paix", "12 avenue de la Paix, 69003 Lyon", "Dataset demo premium pour captures de documentation",
     525000, 3200, 980, 1900, 1680, 80000},
    {"Demo Residence Canal", "8 quai du Canal, 31000 Toulouse", "Immeuble secondaire pour simulation multi-actifs",
     410000, 2700, 840, 1500, 1420, 60000},
}};

struct DemoLot {
  // Position in kBuildings, not a database id; it is turned into an id through the buildings array
  // of the function that writes the lot.
  std::size_t building;
  std::string_view reference, type_lot;
  double surface;
  std::int64_t pieces;
  std::string_view dpe;
  double loyer_cible, charges;
  // The dashboard counts 'loue' as occupied. Four of the six lots have it, so an owner with
  // nothing else shows 4 / 6, about 66.7 %.
  std::string_view statut;
};
// Tenants occupy positions 0, 1, 3 and 4, which are the four lots marked 'loue'. Moving an entry
// or changing its statut means changing kTenants too.
constexpr std::array<DemoLot, 6> kLots = {{
    {0, "A11", "Appartement", 58, 3, "C", 1260, 140, "loue"},
    {0, "A12", "Appartement", 41, 2, "D", 930, 95, "loue"},
    {0, "A13", "Studio", 28, 1, "E", 680, 75, "vacant"},
    {1, "B21", "Appartement", 52, 2, "C", 1040, 120, "loue"},
    {1, "B22", "Appartement", 65, 3, "B", 1340, 145, "loue"},
    {1, "B23", "Local", 34, 2, "D", 790, 110, "travaux"},
}};

struct DemoTenant {
  std::string_view first_name;  // the name is this followed by " Demo"
  // Position in kLots. It supplies both the lot's id and the reference text copied into the
  // logement column.
  std::size_t lot;
  // Held in whole cents so that the monthly totals and the 35 % shares are computed on Money;
  // converted to euros only when bound to a column.
  std::int64_t loyer_cents, charges_cents;
  double encours_initial;
  std::string_view adresse, codepostal, ville, email, telephone;
};
// Rent and charges repeat those of the lot: 126000 and 14000 cents against 1260 and 140 for A11.
// The second tenant's 930 is written again in the rent revision of step 13, where 930 × 148.40 /
// 144.20 is about 957.09, stored as 957. Change these together.
constexpr std::array<DemoTenant, 4> kTenants = {{
    {"Camille", 0, 126000, 14000, 0, "12 avenue de la Paix", "69003", "Lyon", "camille.demo@exemple-demo.fr",
     "0601020301"},
    {"Lucas", 1, 93000, 9500, 220, "12 avenue de la Paix", "69003", "Lyon", "lucas.demo@exemple-demo.fr", "0601020302"},
    {"Sarah", 3, 104000, 12000, 0, "8 quai du Canal", "31000", "Toulouse", "sarah.demo@exemple-demo.fr", "0601020303"},
    {"Hugo", 4, 134000, 14500, 510, "8 quai du Canal", "31000", "Toulouse", "hugo.demo@exemple-demo.fr", "0601020304"},
}};

struct DemoContractor {
  std::string_view nom, specialite, telephone, email, siret, assurance, rib, notes;
};
// The position links a contractor to kContractorDocs, which has one document for each, and to the
// contractor field of kWorks.
constexpr std::array<DemoContractor, 4> kContractors = {{
    {"Elec Demo Services", "Electricite", "0472000001", "contact@elec-demo.fr", "41234567800011", "Mutuelle Atlas Pro",
     "FR76DEMO000001", "Equipe reactive et certifiee"},
    {"Plomberie Demo Express", "Plomberie", "0472000002", "contact@plomberie-demo.fr", "41234567800022",
     "Assurances Horizon Pro", "FR76DEMO000002", "Intervention rapide fuite/chaudiere"},
    {"Atelier Peinture Demo", "Peinture", "0472000003", "contact@peinture-demo.fr", "41234567800033",
     "Mutuelle Atlas Pro", "FR76DEMO000003", "Finitions premium"},
    {"Serrurerie Demo Secours", "Serrurerie", "0472000004", "contact@serrurerie-demo.fr", "41234567800044",
     "Garantie Rhone Pro", "FR76DEMO000004", "Urgence 24h/24"},
}};

struct DemoWork {
  // Positions in kBuildings, kLots and kContractors. Building and lot are written independently,
  // so they have to agree: lot 5 has building 1, as the third entry of kWorks says.
  std::size_t building, lot, contractor;
  std::string_view titre, description, categorie, priority, statut;
  double cout_prevu, cout_reel;
};
// Planned costs add up to 10780 and real ones to 8930. For these works alone the dashboard
// therefore shows a variance of -1850 and 1850 still to spend, even though the first one is 400
// over its plan.
constexpr std::array<DemoWork, 4> kWorks = {{
    {0, 0, 0, "Remise aux normes electriques Demo", "Mise en securite tableau et circuits", "Renovation", "high",
     "en_cours", 4800, 5200},
    {0, 2, 2, "Rafraichissement peinture Demo", "Peinture complete du studio", "Embellissement", "normal", "planifie",
     1800, 0},
    {1, 5, 1, "Reprise plomberie lot B23 Demo", "Reprise evacuation et robinetterie", "Renovation", "high", "en_cours",
     3200, 2750},
    {1, 4, 3, "Securisation porte paliere Demo", "Changement serrure multipoints", "Maintenance", "normal", "termine",
     980, 980},
}};

constexpr std::string_view kIban = "FR7630001007941234567890185";
constexpr std::string_view kGuaranteeScheme = "Garantie Visale (Action Logement)";

// The explicit sign gives the form of a SQLite date modifier: 12 becomes "+12 days", -3 becomes
// "-3 days" and 0 becomes "+0 days".
std::string days(std::int64_t n) { return fmt::format("{:+} days", n); }
// SQLite carries a day the target month lacks into the month after it, so a shift from the end of
// a month can land one month late. The rent months avoid this by starting from the first of the
// month.
std::string months(std::int64_t n) { return fmt::format("{:+} months", n); }

// today moved by a SQLite date modifier, as "YYYY-MM-DD".
Result<std::string> shifted_date(Database& db, const DemoClock& clock, const std::string& modifier) {
  // Works from the clock passed in, not from SQLite's 'now', so the same clock gives the same
  // dates.
  return db.query_one<std::string>("SELECT date(?1, ?2)", clock.today, modifier);
}

// Inserts without looking for an existing building of that name; complete_data_set makes that
// search itself before calling.
Result<std::int64_t> insert_building(SeedWriter& w, const DemoBuilding& b) {
  return w.insert("immeuble", R"sql(
    INSERT INTO immeuble (nom, adresse, commentaire, valeur_acquisition, taxe_fonciere_annuelle,
                          assurance_pno_annuelle, charges_non_recuperables_annuelles, mensualite_emprunt,
                          apport_initial, owner_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))sql",
                  b.nom, b.adresse, b.commentaire, b.valeur_acquisition, b.taxe_fonciere, b.assurance_pno,
                  b.charges_non_recuperables, b.mensualite, b.apport, w.owner());
}

// Takes the same ten parameters in the same order as kInsertMissingLot. In the full set the
// buildings have just been created, so a lot that clashes is an error here instead of being
// skipped.
constexpr auto kInsertLot = R"sql(
  INSERT INTO lot (immeuble_id, reference_code, type_lot, surface, pieces, dpe, loyer_cible, charges, statut, owner_id)
  VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))sql";
// The completion's form: a lot its building already has keeps its values.
constexpr auto kInsertMissingLot = R"sql(
  INSERT OR IGNORE INTO lot (immeuble_id, reference_code, type_lot, surface, pieces, dpe, loyer_cible, charges, statut,
                             owner_id)
  VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))sql";

// Buildings A and B and their six lots, for an owner whose data set exists.
Result<std::string> complete_data_set(SeedWriter& w) {
  // Entry b holds the database id of kBuildings[b], found or new, so that a lot's building
  // position can index it.
  std::array<std::int64_t, 2> buildings{};
  for (std::size_t b = 0; b < kBuildings.size(); ++b) {
    // The name alone is not enough: the building must belong to the owner and be recorded in the
    // data set. A building the user happened to give the same name is not taken over. With several
    // candidates the lowest id wins.
    FW_TRY_ASSIGN(found, w.db().query_optional<std::int64_t>(R"sql(
      SELECT i.id FROM immeuble i
       WHERE i.nom = ?1 AND i.owner_id = ?2
         AND i.id IN (SELECT row_id FROM demo_seed_row WHERE owner_id = ?2 AND table_name = 'immeuble')
       ORDER BY i.id LIMIT 1)sql",
                                                             kBuildings[b].nom, w.owner()));
    if (found) {
      buildings[b] = *found;
    } else {
      // Reached when the building was deleted, renamed or given to another owner since it was
      // seeded. The new one is recorded like the first.
      FW_TRY_ASSIGN(id, insert_building(w, kBuildings[b]));
      buildings[b] = id;
    }
  }
  for (const auto& lot : kLots) {
    const auto building = buildings[lot.building];
    // A lot that is already there is not recorded again. If it had no record before, it stays
    // outside the data set and a removal does not count it as a demo row.
    FW_TRY(w.insert_or_ignore("lot", kInsertMissingLot, building, lot.reference, lot.type_lot, lot.surface, lot.pieces,
                              lot.dpe, lot.loyer_cible, lot.charges, lot.statut, w.owner()));
    // The ignored insert leaves an existing lot's owner untouched, so this sets that one column.
    // The IS NULL test is needed because NULL <> ?3 is not true, and the last condition spares
    // lots that are already right.
    FW_TRY(
        w.db().exec("UPDATE lot SET owner_id = ?3 WHERE immeuble_id = ?1 AND reference_code = ?2 "
                    "AND (owner_id IS NULL OR owner_id <> ?3)",
                    building, lot.reference, w.owner()));
  }
  // The same answer is given when nothing was missing.
  return std::string(kDemoCompletedText);
}

// Parents are written before their children, because each step binds ids kept from an earlier one.
// Those ids sit in arrays with the same positions as the constant tables. An error in any step
// returns before the caller's commit.
Result<std::string> write_full_data_set(SeedWriter& w, const DemoClock& clock) {
  Database& db = w.db();
  const auto owner = w.owner();

  // 1-2. Buildings and lots.
  std::array<std::int64_t, 2> buildings{};
  // These ids are needed again by the lots, the works and the charge expenses.
  for (std::size_t b = 0; b < kBuildings.size(); ++b) {
    FW_TRY_ASSIGN(id, insert_building(w, kBuildings[b]));
    buildings[b] = id;
  }
  std::array<std::int64_t, 6> lots{};
  for (std::size_t l = 0; l < kLots.size(); ++l) {
    const auto& lot = kLots[l];
    FW_TRY_ASSIGN(id, w.insert("lot", kInsertLot, buildings[lot.building], lot.reference, lot.type_lot, lot.surface,
                               lot.pieces, lot.dpe, lot.loyer_cible, lot.charges, lot.statut, owner));
    lots[l] = id;
  }

  // 3. Tenants.
  std::array<std::int64_t, 4> tenants{};
  for (std::size_t t = 0; t < kTenants.size(); ++t) {
    const auto& tenant = kTenants[t];
    // The lot is stored twice: logement gets its reference as text and lot_id its database id. nom
    // is built from first_name, and later titles and bank labels use the same field.
    FW_TRY_ASSIGN(id, w.insert("locataire", R"sql(
      INSERT INTO locataire (nom, adresse, codepostal, ville, logement, lot_id, email, telephone, loyer, charges,
                             encours_initial, owner_id)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12))sql",
                               fmt::format("{} Demo", tenant.first_name), tenant.adresse, tenant.codepostal,
                               tenant.ville, kLots[tenant.lot].reference, lots[tenant.lot], tenant.email,
                               tenant.telephone, Money::from_cents(tenant.loyer_cents).euros(),
                               Money::from_cents(tenant.charges_cents).euros(), tenant.encours_initial, owner));
    tenants[t] = id;
  }

  // 4. Leases.
  std::array<std::int64_t, 4> leases{};
  FW_TRY_ASSIGN(revision_date, shifted_date(db, clock, months(2)));
  // Start and end move apart with k, so every lease is running today: k = 0 goes from 20 months
  // ago to 14 months ahead, k = 3 from 35 months ago to 26 ahead. Deposits rise from 1500 to 2250
  // in steps of 250.
  for (std::int64_t k = 0; k < 4; ++k) {
    FW_TRY_ASSIGN(start, shifted_date(db, clock, months(-(20 + 5 * k))));
    FW_TRY_ASSIGN(end, shifted_date(db, clock, months(14 + 4 * k)));
    FW_TRY_ASSIGN(id,
                  w.insert("bail", R"sql(
      INSERT INTO bail (locataire_id, type_bail, date_debut, date_fin, date_revision_anniversaire,
                        indice_irl_reference, duree_mois, depot_garantie, caution, revision_annuelle, preavis_mois,
                        garant_nom, garant_email, garant_telephone, notes, owner_id)
      VALUES (?1, 'nu', ?2, ?3, ?4, '145.10', 36, ?5, ?6, 1, 3, ?7, ?8, ?9, 'Contrat demo pour documentation', ?10))sql",
                           tenants[k], start, end, revision_date, static_cast<double>(1500 + 250 * k), kGuaranteeScheme,
                           fmt::format("Garant Demo {}", k + 1), fmt::format("garant{}@exemple-demo.fr", k + 1),
                           fmt::format("06112233{:02}", k + 1), owner));
    // Kept for the rent revision, which uses lease 1, and the charge regularizations, which use
    // leases 0 and 1.
    leases[k] = id;
  }

  // 5. Rents, expense lines and receipts: month i is i calendar months before the current one.
  std::array<std::string, 8> month_keys;
  for (std::int64_t i = 0; i < 8; ++i) {
    // The modifiers apply in order, and 'start of month' must come first. On the 31st of March,
    // going back one month directly would give a 31st of February, which SQLite carries into
    // March, and the key would repeat the current month.
    FW_TRY_ASSIGN(
        key, db.query_one<std::string>("SELECT strftime('%Y-%m', ?1, 'start of month', ?2)", clock.today, months(-i)));
    // Entry 0 is the current month and entry 7 the oldest.
    month_keys[i] = key;
  }
  // Rent row of the current month for each tenant, filled when i is 0 and used by the payment
  // matches of step 16.
  std::array<std::int64_t, 4> current_rent_rows{};
  // Set inside the loop for one tenant and one month, and read by the arrears case of step 14.
  Money arrears_amount;
  const Money provision = Money::from_cents(4500);
  for (std::size_t t = 0; t < kTenants.size(); ++t) {
    const auto loyer = Money::from_cents(kTenants[t].loyer_cents);
    const auto charges = Money::from_cents(kTenants[t].charges_cents);
    for (std::int64_t i = 0; i < 8; ++i) {
      const auto& mois = month_keys[i];
      // Two of the eight months carry an extra expense line of 45.00, so the first tenant owes
      // 1445.00 in those months and 1400.00 in the others.
      const Money depenses = (i == 3 || i == 6) ? provision : Money{};
      const Money total_du = loyer + charges + depenses;
      // The current month and the one before stay unpaid: received is zero, the payment date and
      // means are NULL, and no receipt is written.
      const bool paid = i >= 2;
      std::optional<std::string> paiement_date;
      std::optional<std::string> paiement_moyen;
      Money percu;
      std::string commentaire = "En attente de virement";
      if (paid) {
        // Tenant 1 is short in month 2, tenant 3 in months 2 and 3. Those two are also the tenants
        // with a nonzero encours_initial.
        const bool part_paid = (t == 1 && i == 2) || (t == 3 && (i == 2 || i == 3));
        // Tenant 1 owes 102500 cents in month 2: 35 % is 35875 unpaid, leaving 66625 received.
        // Tenant 3 in month 3 also has the provision, so 153000 gives 53550 unpaid and 99450
        // received.
        const Money unpaid = part_paid ? total_du.scaled(35, 100) : Money{};
        percu = std::max(total_du - unpaid, Money{});
        FW_TRY_ASSIGN(day, shifted_date(db, clock, days(-(2 * i + 5))));
        paiement_date = day;
        paiement_moyen = i % 2 == 1 ? "prelevement" : "virement";
        commentaire = part_paid ? "Paiement partiel - relance en cours" : "Paiement regulier";
        // Keeps the 358.75 so that the arrears case shows the same amount as the rent it stems
        // from.
        if (t == 1 && i == 2) arrears_amount = unpaid;
      }
      // What was received; the month's figures come from the ledger below.
      FW_TRY_ASSIGN(rent_id,
                    w.insert("loyer_mensuel", R"sql(
        INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, paiement_date, paiement_moyen,
                                   commentaire, owner_id)
        VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6, ?7))sql",
                             tenants[t], mois, percu.euros(), paiement_date, paiement_moyen, commentaire, owner));
      if (i == 0) current_rent_rows[t] = rent_id;
      // Months without a provision get no expense line at all instead of a line of zero. The line
      // must be in place before the ledger is recomputed at the end of this tenant's turn.
      if (depenses > Money{}) {
        FW_TRY(w.insert_or_ignore("depense",
                                  "INSERT OR IGNORE INTO depense (locataire_id, mois, label, montant) "
                                  "VALUES (?1, ?2, 'Provision entretien demo', ?3)",
                                  tenants[t], mois, depenses.euros()));
      }
      // Only paid months have a receipt. The dashboard takes any receipt as proof of payment, so
      // the current month, which has none, shows these four tenants as late.
      if (paid) {
        std::string compact = mois;
        // Drops every dash for the file name: YYYY-MM becomes YYYYMM.
        std::erase(compact, '-');
        // The three times are counted back from clock.now in the order generated, sent, archived:
        // for i = 2 they lie 5, 4 and 3 days back. A receipt the tenant already has for the month
        // is kept and not recorded.
        FW_TRY(w.insert_or_ignore("quittance", R"sql(
          INSERT OR IGNORE INTO quittance (locataire_id, mois, pdf_path, etat_id, date_gen, date_envoi, date_archivage,
                                           owner_id)
          VALUES (?1, ?2, ?3, ?4, datetime(?5, ?6), datetime(?5, ?7), datetime(?5, ?8), ?9))sql",
                                  tenants[t], mois,
                                  fmt::format("/demo/quittances/quittance_{}_{}.pdf", tenants[t], compact),
                                  i == 2 ? 3 : 4, clock.now, days(-(i + 3)), days(-(i + 2)), days(-(i + 1)), owner));
      }
    }
    // Every month through the ledger, from the oldest, as the rent entry leaves it.
    FW_TRY(recompute_month_totals(db, tenants[t], month_keys.back()));
  }

  // 6-7. Contractors and their documents.
  std::array<std::int64_t, 4> contractors{};
  for (std::size_t c = 0; c < kContractors.size(); ++c) {
    const auto& a = kContractors[c];
    FW_TRY_ASSIGN(id, w.insert("artisan", R"sql(
      INSERT INTO artisan (nom, specialite, telephone, email, siret, assurance, rib, notes, owner_id)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql",
                               a.nom, a.specialite, a.telephone, a.email, a.siret, a.assurance, a.rib, a.notes, owner));
    contractors[c] = id;
  }
  // One document for each contractor in order, with its expiry in days from today. The -3 makes
  // one document already expired, which the dashboard's count of expired documents picks up; the
  // 12 is one about to expire.
  constexpr std::array<std::pair<std::string_view, std::int64_t>, 4> kContractorDocs = {
      {{"assurance", 12}, {"kbis", -3}, {"assurance", 45}, {"kbis", 45}}};
  for (std::size_t c = 0; c < kContractorDocs.size(); ++c) {
    FW_TRY(w.insert("contractor_documents", R"sql(
      INSERT INTO contractor_documents (contractor_id, owner_id, document_type, file_path, original_filename,
                                        expiration_date, comment)
      VALUES (?1, ?2, ?3, ?4, ?5, date(?6, ?7), 'Document demo pour alertes'))sql",
                    contractors[c], owner, kContractorDocs[c].first,
                    fmt::format("/demo/artisans/doc_{}_{}.pdf", contractors[c], c),
                    fmt::format("demo_document_artisan_{}.pdf", c + 1), clock.today, days(kContractorDocs[c].second)));
  }

  // 8-9. Works and their documents.
  std::array<std::int64_t, 4> works{};
  for (std::size_t j = 0; j < kWorks.size(); ++j) {
    const auto& job = kWorks[j];
    // Passed to the SQL as ?8: a finished work gets a real end two days before today, and for the
    // others the CASE without ELSE gives NULL.
    const bool done = job.statut == "termine";
    // The planned end is 20 days ahead, so none of these works is late on the day of seeding. The
    // finished one adds its 980 to the month's spending, unless today is the first or second of
    // the month.
    FW_TRY_ASSIGN(
        id, w.insert("travaux", R"sql(
      INSERT INTO travaux (immeuble_id, lot_id, artisan_id, titre, description, categorie, date_debut,
                           date_fin_prevue, date_fin_reelle, cout_prevu, cout_reel, priority, statut, notes, owner_id)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, date(?7, '-20 days'), date(?7, '+20 days'),
              CASE WHEN ?8 THEN date(?7, '-2 days') END, ?9, ?10, ?11, ?12, 'Travaux demo pour ecrans KPI', ?13))sql",
                     buildings[job.building], lots[job.lot], contractors[job.contractor], job.titre, job.description,
                     job.categorie, clock.today, done, job.cout_prevu, job.cout_reel, job.priority, job.statut, owner));
    works[j] = id;
  }
  // The type alternates, beginning with an invoice. Only the first document expires within the
  // week; the others have 30 days.
  for (std::size_t d = 0; d < works.size(); ++d) {
    FW_TRY(w.insert("work_documents", R"sql(
      INSERT INTO work_documents (work_id, document_type, file_path, original_filename, expiration_date, comment)
      VALUES (?1, ?2, ?3, ?4, date(?5, ?6), 'Document demo'))sql",
                    works[d], d % 2 == 0 ? "facture" : "photo",
                    fmt::format("/demo/travaux/work_doc_{}_{}.pdf", works[d], d),
                    fmt::format("demo_work_document_{}.pdf", d + 1), clock.today, days(d == 0 ? 7 : 30)));
  }

  // 10. Contract documents.
  for (std::size_t p = 0; p < tenants.size(); ++p) {
    // No owner is stored here: the register finds it through the tenant. Odd positions expire in
    // 25 days, inside the default horizon of 30 days for expiring documents, and even ones in 180
    // days, outside it.
    FW_TRY(w.insert("contract_document", R"sql(
      INSERT INTO contract_document (entity_type, entity_id, doc_type, title, file_path, expiration_date, comment)
      VALUES ('locataire', ?1, 'piece_identite', ?2, ?3, date(?4, ?5), 'Document contractuel demo'))sql",
                    tenants[p], fmt::format("Dossier Locataire Demo {}", p + 1),
                    fmt::format("/demo/contrats/locataire_{}.pdf", tenants[p]), clock.today,
                    days(p % 2 == 0 ? 180 : 25)));
  }

  // 11. Calendar deadlines.
  const std::array<std::tuple<std::string_view, std::string, std::int64_t>, 3> events = {{
      {"echeance_bail", "Renouvellement bail Demo A12", 18},
      {"document", "Expiration assurance artisan Demo", 9},
      {"relance", fmt::format("Relance impaye {} Demo", kTenants[1].first_name), 2},
  }};
  // Offsets are days ahead of today, so all three deadlines are still to come when the set is
  // written.
  for (const auto& [type, title, offset] : events) {
    FW_TRY(w.insert("calendar_event", R"sql(
      INSERT INTO calendar_event (event_type, title, due_date, status, source, owner_id)
      VALUES (?1, ?2, date(?3, ?4), 'pending', 'demo_seed', ?5))sql",
                    type, title, clock.today, days(offset), owner));
  }

  // 12. IRL values: a quarter already known keeps its value and source.
  FW_TRY_ASSIGN(year, db.query_one<std::int64_t>("SELECT CAST(strftime('%Y', ?1) AS INTEGER)", clock.today));
  // The table is keyed by year and quarter and has no owner, so another owner's data set may have
  // written these values already.
  for (const auto& [quarter, value] : {std::pair<std::int64_t, double>{1, 145.2}, {2, 146.1}}) {
    FW_TRY_ASSIGN(inserted, w.insert_or_ignore("irl_index",
                                               "INSERT OR IGNORE INTO irl_index (year, quarter, value, source) "
                                               "VALUES (?1, ?2, ?3, 'demo_seed')",
                                               year, quarter, value));
    if (!inserted) {
      // The ignored insert gave no id, so it is looked up by the pair that caused the conflict.
      FW_TRY_ASSIGN(existing, db.query_one<std::int64_t>("SELECT id FROM irl_index WHERE year = ?1 AND quarter = ?2",
                                                         year, quarter));
      // The row is noted as reused. Removing this owner's set then leaves the value in place,
      // unless the owner who inserted it is removed first and hands it over.
      FW_TRY(w.record("irl_index", existing, false));
    }
  }

  // 13. Rent revision of tenant 2's lease.
  FW_TRY(w.insert("rent_revision_event", R"sql(
    INSERT INTO rent_revision_event (bail_id, locataire_id, old_rent, new_rent, irl_old, irl_new, effective_date)
    VALUES (?1, ?2, 930, 957, 144.20, 148.40, date(?3, '+20 days')))sql",
                  leases[1], tenants[1], clock.today));

  // 14. Arrears case of tenant 2 and its two reminders.
  FW_TRY_ASSIGN(arrears, w.insert("arrears_case", R"sql(
    INSERT INTO arrears_case (locataire_id, mois, amount_due, severity, status)
    VALUES (?1, ?2, ?3, 'medium', 'open'))sql",
                                  tenants[1], month_keys[0], arrears_amount.euros()));
  // The first reminder has gone out, so sent_at equals scheduled_at. These columns hold a time and
  // use clock.now, while date columns use clock.today.
  FW_TRY(w.insert("reminder_event", R"sql(
    INSERT INTO reminder_event (arrears_case_id, step_no, scheduled_at, sent_at, channel, status)
    VALUES (?1, 1, datetime(?2, '-2 days'), datetime(?2, '-2 days'), 'email', 'sent'))sql",
                  arrears, clock.now));
  // Still to be sent: sent_at stays NULL while the status is 'pending'.
  FW_TRY(w.insert("reminder_event", R"sql(
    INSERT INTO reminder_event (arrears_case_id, step_no, scheduled_at, sent_at, channel, status)
    VALUES (?1, 2, datetime(?2, '+2 days'), NULL, 'email', 'pending'))sql",
                  arrears, clock.now));

  // 15. Bank account, statement import and its transactions.
  FW_TRY_ASSIGN(
      account,
      w.insert("bank_account", "INSERT INTO bank_account (label, iban, active) VALUES ('Compte principal Demo', ?1, 1)",
               kIban));
  // row_count is written as a literal 5 and must follow the number of entries in txns below.
  FW_TRY_ASSIGN(import, w.insert("bank_statement_import", R"sql(
    INSERT INTO bank_statement_import (bank_account_id, file_name, row_count, status)
    VALUES (?1, 'demo_releve_mai.csv', 5, 'imported'))sql",
                                 account));
  // The cast to unsigned char matters, as std::toupper is undefined for negative char values. It
  // works byte by byte, which is enough for the unaccented first names used here.
  auto upper = [](std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
  };
  // label and reference own their text because some are put together at run time; status points at
  // literals.
  struct Txn {
    std::string label, reference;
    // Positive for money received, negative for money paid out.
    std::int64_t cents;
    std::string_view status;
  };
  // The statuses follow the rents: 140000 is the first tenant's 126000 plus 14000, hence
  // 'matched'. The second pays 65000 of 102500 and the last 95000 of 148500, hence 'partial'.
  const std::array<Txn, 5> txns = {{
      {"LOYER DEMO " + upper(kTenants[0].first_name), "DEMO-LOYER-" + upper(kTenants[0].first_name), 140000, "matched"},
      {"LOYER DEMO " + upper(kTenants[1].first_name), "DEMO-LOYER-" + upper(kTenants[1].first_name), 65000, "partial"},
      {"ASSURANCE IMMEUBLE DEMO", "DEMO-ASSURANCE", -98000, "unmatched"},
      {"VIREMENT ARTISAN DEMO", "DEMO-TRAVAUX", -275000, "unmatched"},
      {"LOYER DEMO " + upper(kTenants[3].first_name), "DEMO-LOYER-" + upper(kTenants[3].first_name), 95000, "partial"},
  }};
  std::array<std::int64_t, 5> txn_ids{};
  for (std::size_t j = 0; j < txns.size(); ++j) {
    // Transactions lie four days apart going back, from today to 16 days ago. j is cast to a
    // signed type because -4 times an unsigned j would wrap to a huge number. The import id in the
    // hash keeps it distinct from that of another import.
    FW_TRY_ASSIGN(
        id, w.insert("bank_txn", R"sql(
      INSERT INTO bank_txn (import_id, txn_date, label, reference, amount_cents, txn_hash, matched_status)
      VALUES (?1, date(?2, ?3), ?4, ?5, ?6, ?7, ?8))sql",
                     import, clock.today, days(-4 * static_cast<std::int64_t>(j)), txns[j].label, txns[j].reference,
                     txns[j].cents, fmt::format("demo_txn_hash_{}_{}", import, j), txns[j].status));
    txn_ids[j] = id;
  }

  // 16. Matches of transactions 0, 1 and 4 with the current month's rents.
  const std::array<std::tuple<std::size_t, std::size_t, std::int64_t, std::string_view>, 3> matches = {
      {{0, 0, 96, "validated"}, {1, 1, 74, "suggested"}, {4, 3, 68, "suggested"}}};
  // The first two numbers are different positions: transaction 4 belongs to tenant 3. Each match
  // points at that tenant's rent row of the current month.
  for (const auto& [txn, tenant, score, status] : matches) {
    FW_TRY(w.insert("payment_match",
                    "INSERT INTO payment_match (bank_txn_id, loyer_id, score, status) VALUES (?1, ?2, ?3, ?4)",
                    txn_ids[txn], current_rent_rows[tenant], score, status));
  }

  // 17. Charges: the category is shared with whoever already made it.
  FW_TRY_ASSIGN(category_inserted,
                w.insert_or_ignore("charge_category",
                                   "INSERT OR IGNORE INTO charge_category (code, label, recoverable_default) "
                                   "VALUES ('DEMO_ENTRETIEN', 'Entretien demo', 1)"));
  // Asked in both cases, since insert_or_ignore tells only whether a row was written and not its
  // id.
  FW_TRY_ASSIGN(category, db.query_one<std::int64_t>("SELECT id FROM charge_category WHERE code = 'DEMO_ENTRETIEN'"));
  // As with the IRL quarters, a category found in place is recorded as reused, so that its removal
  // is left to whoever inserted it.
  if (!category_inserted) FW_TRY(w.record("charge_category", category, false));
  // The first number is a building position, the last the recoverable share: 0.70 of 680 is 476,
  // and 0.80 of 420 is 336.
  const std::array<std::tuple<std::size_t, std::string_view, std::int64_t, double, double>, 2> expenses = {
      {{0, "Fournisseur Demo Energies", -18, 680.0, 0.70}, {1, "Fournisseur Demo Maintenance", -9, 420.0, 0.80}}};
  for (const auto& [building, supplier, offset, amount, ratio] : expenses) {
    FW_TRY(w.insert("charge_expense", R"sql(
      INSERT INTO charge_expense (building_id, category_id, supplier_name, invoice_date, amount, recoverable_ratio)
      VALUES (?1, ?2, ?3, date(?4, ?5), ?6, ?7))sql",
                    buildings[building], category, supplier, clock.today, days(offset), amount, ratio));
  }
  // The balance is expense minus provision and is written, not computed: 1180 - 1320 = -140, where
  // the tenant paid too much, and 1325 - 1100 = 225, where some is still owed. Change all three
  // together.
  const std::array<std::tuple<std::size_t, double, double, double, std::string_view>, 2> regularizations = {
      {{0, 1320, 1180, -140, "sent"}, {1, 1100, 1325, 225, "draft"}}};
  for (const auto& [lease, provision_total, expense_total, balance, status] : regularizations) {
    // The period is the year that ended yesterday: from one year before today to the day before
    // it.
    FW_TRY(w.insert("charge_regularization", R"sql(
      INSERT INTO charge_regularization (bail_id, period_start, period_end, total_provision, total_expense, balance,
                                         status)
      VALUES (?1, date(?2, '-1 year'), date(?2, '-1 day'), ?3, ?4, ?5, ?6))sql",
                    leases[lease], clock.today, provision_total, expense_total, balance, status));
  }

  // 18. Audit entries, written in the transaction so that they go with it.
  constexpr auto kAudit = R"sql(
    INSERT INTO audit_log (owner_id, action, entity_type, entity_id, entity_label, details)
    VALUES (?1, 'SEED', ?2, ?3, ?4, ?5))sql";
  // These entries are recorded like any other row, so a removal takes them out of the audit log as
  // well.
  for (std::size_t t = 0; t < tenants.size(); ++t) {
    FW_TRY(w.insert("audit_log", kAudit, owner, "locataire", tenants[t], fmt::format("Demo locataire {}", t + 1),
                    "demo_seed"));
  }
  // The typed empty optional is bound as NULL, because this entry is about the whole set and has
  // no single entity.
  FW_TRY(w.insert("audit_log", kAudit, owner, "dataset_demo", std::optional<std::int64_t>{}, "Demo Dataset",
                  "demo_seed:jeu_complet"));

  return std::string(kDemoSeededText);
}

// The tables of the data set, children before their parents.
constexpr std::array<std::string_view, 26> kRemovalOrder = {
    "calendar_event",
    "payment_match",
    "bank_txn",
    "bank_statement_import",
    "bank_account",
    "contract_document",
    "contractor_documents",
    "work_documents",
    "travaux",
    "artisan",
    "reminder_event",
    "arrears_case",
    "rent_revision_event",
    "quittance",
    "loyer_mensuel",
    "depense",
    "charge_regularization",
    "bail",
    "charge_expense",
    "charge_category",
    "irl_index",
    "rent_period",
    "locataire",
    "lot",
    "immeuble",
    "audit_log",
};

// The rows a removal takes: the owner's own rows of the data set, then the
// rows the program derived from them alone (the rent periods of its tenants,
// arrears cases of its tenants, which the arrears sync opens, and their
// reminders), which the user has no way to delete on their own.
constexpr auto kGatherRemovedRows = std::to_array<std::string_view>({
    "CREATE TEMP TABLE IF NOT EXISTS demo_removal (table_name TEXT NOT NULL, row_id INTEGER NOT NULL, "
    "PRIMARY KEY (table_name, row_id))",
    "DELETE FROM temp.demo_removal",
    R"sql(
    INSERT INTO temp.demo_removal (table_name, row_id)
    SELECT r.table_name, r.row_id FROM demo_seed_row r
     WHERE r.owner_id = ?1 AND r.inserted = 1
       AND NOT EXISTS (SELECT 1 FROM demo_seed_row o
                        WHERE o.table_name = r.table_name AND o.row_id = r.row_id AND o.owner_id <> r.owner_id))sql",
    R"sql(
    INSERT OR IGNORE INTO temp.demo_removal (table_name, row_id)
    SELECT 'rent_period', p.id FROM rent_period p
     WHERE p.locataire_id IN (SELECT row_id FROM temp.demo_removal WHERE table_name = 'locataire'))sql",
    R"sql(
    INSERT OR IGNORE INTO temp.demo_removal (table_name, row_id)
    SELECT 'arrears_case', a.id FROM arrears_case a
     WHERE a.locataire_id IN (SELECT row_id FROM temp.demo_removal WHERE table_name = 'locataire'))sql",
    R"sql(
    INSERT OR IGNORE INTO temp.demo_removal (table_name, row_id)
    SELECT 'reminder_event', e.id FROM reminder_event e
     WHERE e.arrears_case_id IN (SELECT row_id FROM temp.demo_removal WHERE table_name = 'arrears_case'))sql",
});

// A row the removal does not take that points at one it takes.
struct HangingRow {
  // The table of the row that stays, that is, the one that blocks the removal.
  std::string table;
  // The id of the demo row it depends on, not the id of the blocking row.
  std::int64_t parent_id = 0;
  std::string parent_table;
};
// The queries alias their columns to these field names. "table" is quoted there because it is an
// SQL keyword.
FW_RECORD(HangingRow, table, parent_id, parent_table)

struct ForeignKey {
  std::string child;
  // The column of the child that holds the parent's id.
  std::string column;
  std::string parent;
};
FW_RECORD(ForeignKey, child, column, parent)

std::string quoted_name(std::string_view name) {
  // Makes a schema name usable as an SQL identifier, since a table or column name cannot be a
  // bound parameter.
  std::string out = "\"";
  for (char c : name) {
    // A quote inside the name is doubled, so a"b becomes "a""b" and does not end the identifier
    // early.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The first row outside the removal that hangs on a row in it: through any
// foreign key of the schema (the program's tables and any added later), a
// contract document on a removed record, a charge invoice made from a removed
// bank transaction.
Result<std::optional<HangingRow>> find_hanging_row(Database& db) {
  FW_TRY_ASSIGN(keys, db.query_all<ForeignKey>(R"sql(
    SELECT m.name AS child, f."from" AS "column", f."table" AS parent
      FROM sqlite_master m, pragma_foreign_key_list(m.name) f
     WHERE m.type = 'table' AND f."table" IN (SELECT DISTINCT table_name FROM temp.demo_removal)
     ORDER BY m.name, f.id, f.seq)sql"));
  for (const auto& key : keys) {
    // The names come from the schema itself, never from outside text.
    FW_TRY_ASSIGN(found, db.query_optional<HangingRow>(fmt::format(R"sql(
      SELECT ?1 AS "table", c.{1} AS parent_id, ?2 AS parent_table FROM {0} c
       WHERE c.{1} IN (SELECT row_id FROM temp.demo_removal WHERE table_name = ?2)
         AND c.rowid NOT IN (SELECT row_id FROM temp.demo_removal WHERE table_name = ?1)
       ORDER BY c.rowid LIMIT 1)sql",
                                                                   quoted_name(key.child), quoted_name(key.column)),
                                                       key.child, key.parent));
    // One example is enough to refuse the removal, so the search stops here. Rows that are
    // themselves being removed were excluded by the query.
    if (found) return found;
  }
  // This link is a type and an id, not one key column. The type texts are also the table names,
  // which is why entity_type can be compared directly with table_name.
  FW_TRY_ASSIGN(contract, db.query_optional<HangingRow>(R"sql(
    SELECT 'contract_document' AS "table", cd.entity_id AS parent_id, cd.entity_type AS parent_table
      FROM contract_document cd
     WHERE cd.entity_type IN ('immeuble', 'lot', 'locataire', 'bail')
       AND EXISTS (SELECT 1 FROM temp.demo_removal r WHERE r.table_name = cd.entity_type AND r.row_id = cd.entity_id)
       AND cd.id NOT IN (SELECT row_id FROM temp.demo_removal WHERE table_name = 'contract_document')
     ORDER BY cd.id LIMIT 1)sql"));
  if (contract) return contract;
  // An invoice refers to its bank transaction by hash and not by id, so the join goes through
  // txn_hash. An empty result here means that nothing blocks the removal.
  return db.query_optional<HangingRow>(R"sql(
    SELECT 'charge_expense' AS "table", t.id AS parent_id, 'bank_txn' AS parent_table
      FROM charge_expense e JOIN bank_txn t ON t.txn_hash = e.bank_txn_hash
     WHERE t.id IN (SELECT row_id FROM temp.demo_removal WHERE table_name = 'bank_txn')
       AND e.id NOT IN (SELECT row_id FROM temp.demo_removal WHERE table_name = 'charge_expense')
     ORDER BY e.id LIMIT 1)sql");
}

// What kind of row holds the data set, in the landlord's words.
std::string_view holder_kind(std::string_view table) {
  // A table without an entry in kDemoHolderKinds is shown under its own name. The result may then
  // point into the argument, whose text must stay alive while it is used.
  for (const auto& [name, kind] : kDemoHolderKinds) {
    if (name == table) return kind;
  }
  return table;
}

// The demo row that is held, named as the pages show it.
Result<std::string> held_row_text(Database& db, const HangingRow& hanging) {
  // The name of row ?1, by table.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kNameQueries = {{
      {"locataire", "SELECT nom FROM locataire WHERE id = ?1"},
      {"immeuble", "SELECT nom FROM immeuble WHERE id = ?1"},
      {"lot", "SELECT reference_code FROM lot WHERE id = ?1"},
      {"bail", "SELECT l.nom FROM bail b JOIN locataire l ON l.id = b.locataire_id WHERE b.id = ?1"},
      {"loyer_mensuel",
       "SELECT m.mois || ' de « ' || l.nom || ' »' FROM loyer_mensuel m JOIN locataire l ON l.id = m.locataire_id "
       "WHERE m.id = ?1"},
      {"travaux", "SELECT titre FROM travaux WHERE id = ?1"},
      {"artisan", "SELECT nom FROM artisan WHERE id = ?1"},
      {"arrears_case", "SELECT l.nom FROM arrears_case a JOIN locataire l ON l.id = a.locataire_id WHERE a.id = ?1"},
      {"bank_account", "SELECT label FROM bank_account WHERE id = ?1"},
      {"bank_statement_import", "SELECT file_name FROM bank_statement_import WHERE id = ?1"},
      {"bank_txn", "SELECT label FROM bank_txn WHERE id = ?1"},
      {"charge_category", "SELECT code FROM charge_category WHERE id = ?1"},
  }};
  // Each table appears once, so at most one query runs. It needs the row to exist still, which
  // holds because the check comes before any deletion.
  for (const auto& [table, sql] : kNameQueries) {
    if (table != hanging.parent_table) continue;
    FW_TRY_ASSIGN(name, db.query_one<std::string>(sql, hanging.parent_id));
    // When there is no wording for this table, the loop runs out and the text below is used.
    if (auto text = held_demo_row_text(table, name)) return std::move(*text);
  }
  // For tables without a name query, such as quittance, the message gives the table and the id.
  return unnamed_demo_row_text(hanging.parent_table, hanging.parent_id);
}

// The stored files of the document rows the removal takes.
struct RemovedDocument {
  // The path as stored in the document row.
  std::string file_path;
  // The first folder level. For contract papers it is 'contract_documents', in the plural, unlike
  // the table's name.
  std::string kind;
  // The folder of the single record inside it, such as "work_12" or "bail_7".
  std::string record;
};
FW_RECORD(RemovedDocument, file_path, kind, record)

constexpr auto kRemovedDocuments = R"sql(
  SELECT file_path, 'work_documents' AS kind, 'work_' || work_id AS record FROM work_documents
   WHERE id IN (SELECT row_id FROM temp.demo_removal WHERE table_name = 'work_documents')
  UNION ALL
  SELECT file_path, 'contractor_documents', 'contractor_' || contractor_id FROM contractor_documents
   WHERE id IN (SELECT row_id FROM temp.demo_removal WHERE table_name = 'contractor_documents')
  UNION ALL
  SELECT file_path, 'contract_documents', entity_type || '_' || entity_id FROM contract_document
   WHERE id IN (SELECT row_id FROM temp.demo_removal WHERE table_name = 'contract_document'))sql";

}  // namespace

// Takes the clock as a parameter, so the dates written depend only on the arguments. Running it
// again for the same owner does not write a second full set.
Result<std::string> seed_demo_data_at(Database& db, std::int64_t owner, const DemoClock& clock) {
  // Opened before the presence test: an immediate transaction takes SQLite's write lock at once,
  // so two seedings cannot both find the owner without data.
  FW_TRY_ASSIGN(tx, db.begin_immediate());
  SeedWriter writer(db, owner);
  // Any record counts, even of a reused row. After a removal the owner has none left, and the next
  // seeding writes the full set.
  FW_TRY_ASSIGN(present, db.query_one<bool>("SELECT EXISTS (SELECT 1 FROM demo_seed_row WHERE owner_id = ?1)", owner));
  FW_TRY_ASSIGN(message, present ? complete_data_set(writer) : write_full_data_set(writer, clock));
  // The only commit of a seeding, so that rows and their records in demo_seed_row become permanent
  // together.
  FW_TRY(tx.commit());
  return message;
}

// Removes what demo_seed_row lists for this owner, or nothing at all if one of the user's rows
// depends on it. An owner without a data set gets the same success message. The order below is
// hand over, gather, check, delete, then forget.
Result<std::string> clean_demo_data_of(Database& db, std::int64_t owner,
                                       const std::filesystem::path& default_documents_dir) {
  FW_TRY_ASSIGN(folders, documents_folders_in_use(db, default_documents_dir));
  FW_TRY_ASSIGN(tx, db.begin_immediate());
  // A row another owner's data set also uses (the IRL quarters, the charge
  // category) stays; its removal passes to that owner.
  FW_TRY(db.exec(R"sql(
    UPDATE demo_seed_row SET inserted = 1
     WHERE owner_id <> ?1 AND inserted = 0
       AND EXISTS (SELECT 1 FROM demo_seed_row mine
                    WHERE mine.owner_id = ?1 AND mine.inserted = 1
                      AND mine.table_name = demo_seed_row.table_name AND mine.row_id = demo_seed_row.row_id))sql",
                 owner));
  // The temporary table belongs to the connection and may exist from an earlier run, hence IF NOT
  // EXISTS here and the emptying that follows.
  FW_TRY(db.exec(kGatherRemovedRows[0]));
  FW_TRY(db.exec(kGatherRemovedRows[1]));
  // The only gathering statement that takes the owner. It also leaves out rows another owner has
  // recorded, which is why the hand-over above must not simply be dropped: those rows would then
  // have no owner able to remove them.
  FW_TRY(db.exec(kGatherRemovedRows[2], owner));
  // Reads the tenants just gathered, so it cannot run before the statement above. Rent periods are
  // not recorded by the seeding and are found only this way.
  FW_TRY(db.exec(kGatherRemovedRows[3]));
  // Takes the arrears cases opened for those tenants after the seeding. The one written by the
  // seeding is already listed, and OR IGNORE skips it.
  FW_TRY(db.exec(kGatherRemovedRows[4]));

  // A row of the user's on a row of the data set: nothing goes, and the user is told which.
  FW_TRY_ASSIGN(hanging, find_hanging_row(db));
  // Up to here only the temporary table and the hand-over were written, and returning now leaves
  // the transaction uncommitted.
  if (hanging) {
    FW_TRY_ASSIGN(held, held_row_text(db, *hanging));
    return fail(demo_removal_blocked_text(holder_kind(hanging->table), held));
  }

  // Read while the document rows still exist; after the deletions their paths could no longer be
  // found.
  FW_TRY_ASSIGN(documents, db.query_all<RemovedDocument>(kRemovedDocuments));
  // Every path is checked before any file goes: a refused one leaves all of them.
  for (const auto& document : documents) {
    // The path is looked up with the record's own folder as the only one named, so a document row
    // is tied to the files of its record.
    const RecordFolder folder{document.kind, document.record};
    FW_TRY(locate_stored_file(document.file_path, folders, std::array{folder.path()}));
  }
  for (const auto table : kRemovalOrder) {
    // The trash must not keep entries of rows that no longer exist.
    if (std::ranges::find(kSoftDeletableTables, table) != kSoftDeletableTables.end()) {
      // Done for a table just before its own rows go. The entity_type of a trash entry is the
      // table's name, so one parameter serves both conditions.
      FW_TRY(
          db.exec("DELETE FROM trash_entry WHERE entity_type = ?1 AND entity_id IN "
                  "(SELECT row_id FROM temp.demo_removal WHERE table_name = ?1)",
                  table));
    }
    // `table` is one of the fixed names above, never outside text.
    FW_TRY(db.exec(
        fmt::format("DELETE FROM {} WHERE id IN (SELECT row_id FROM temp.demo_removal WHERE table_name = ?1)", table),
        table));
  }
  // A removed document takes its file.
  for (const auto& document : documents) {
    // Uses the list read earlier, with the same kind and record as in the check above.
    FW_TRY(remove_document_file(db, folders, document.file_path, {document.kind, document.record}));
  }
  // Drops the reused records too, not only the inserted ones. If they stayed, the next seeding
  // would take the data set for present and write only buildings and lots.
  FW_TRY(db.exec("DELETE FROM demo_seed_row WHERE owner_id = ?1", owner));
  FW_TRY(db.exec("DROP TABLE temp.demo_removal"));
  FW_TRY(tx.commit());
  return std::string(kDemoRemovedText);
}

// Reads the clock once, so that all the rows agree even if midnight passes during the writing.
Result<std::string> seed_demo_data(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // The local calendar day, on which dates, months and deadlines are based.
  FW_TRY_ASSIGN(today, db->query_one<std::string>("SELECT date('now', 'localtime')"));
  // SQLite's 'now' is in UTC, so close to midnight its day can differ from today's.
  FW_TRY_ASSIGN(now, db->query_one<std::string>("SELECT datetime('now')"));
  return seed_demo_data_at(*db, owner, DemoClock{today, now});
}

// Works on the active owner only; the data sets of other owners keep their rows.
Result<std::string> clean_demo_data(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  return clean_demo_data_of(*db, owner, state.default_documents_dir);
}

}  // namespace fw
