// The dashboard's figures: owner scope, soft-deleted rows, receipt states,
// month and day boundaries, the derived amounts and rates, and a failing query.

#include "commands/dashboard.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "services/owner_scope_service.hpp"
#include "support/test_support.hpp"
#include "util/money.hpp"

namespace fw::test {
namespace {

using namespace std::chrono;

// Seeds the application's database with hand-made rows and checks what compute_dashboard_stats
// answers as JSON. The fixture resolves the active owner and adds a second one, its builders write
// rows in plain SQL, and stats() computes the figures for a chosen day. Two table-driven tests
// empty the tables, run a case's setup and compare the keys it names; the others cover a year made
// of twelfths, an owner with no rows, the key order of the command and a failing query. The cases
// of one test share one database, so clear() must run between them.
constexpr year_month_day kJune15{year(2025), June, day(15)};

// The order counts: TheCommandAnswersTheKeysInOrder compares this whole list with the keys as the
// command serializes them, so a moved key fails there like a missing one. The test of the owner
// with nothing also takes the expected size from here. top_encours is the one entry that holds an
// array instead of a number.
const std::vector<std::string> kKeys = {
    "total_locataires",
    "encours_total",
    "quittances_mois_courant",
    "quittances_a_valider",
    "quittances_a_envoyer",
    "quittances_envoyees_mois",
    "locataires_en_retard",
    "total_du_mois",
    "total_percu_mois",
    "taux_encaissement_mois",
    "top_encours",
    "total_immeubles",
    "total_lots",
    "lots_occupes",
    "taux_occupation_global",
    "revenus_mensuels",
    "depenses_fixes_mensuelles",
    "depenses_travaux_mois",
    "solde_net_mois",
    "revenus_mensuels_precedent",
    "depenses_fixes_mensuelles_precedent",
    "solde_net_mois_precedent",
    "cashflow_annuel_projete",
    "travaux_prevus_restants",
    "total_chantiers",
    "chantiers_termines",
    "chantiers_en_cours",
    "chantiers_en_retard",
    "travaux_cout_prevu_total",
    "travaux_cout_reel_total",
    "travaux_variance_total",
    "documents_artisan_expires",
    "travaux_en_retard",
};

// The setup lambdas reach the builders through a DashboardTest&, from inside a class derived from
// it. C++ refuses protected access through a base reference, so the builders and the two owner ids
// have to be public; SetUp can stay protected.
class DashboardTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // owner is whatever owner the application itself resolves as active, not a fixed id, so the
    // rows written for it are also those the get_dashboard_stats command counts. A failed ASSERT
    // here keeps the test body from running with owner still 0.
    auto resolved = resolve_active_owner(db());
    ASSERT_TRUE(resolved) << resolved.error();
    owner = *resolved;
    other = add_owner("SCI Voisine");
  }

 public:
  // Rows written with plain SQL, as every feature leaves them.
  std::int64_t tenant(double loyer, double charges, std::int64_t of, std::optional<std::int64_t> lot = std::nullopt,
                      bool deleted = false) {
    // A CASE without ELSE gives NULL, so deleted_at is filled only when the flag is set. An empty
    // lot leaves lot_id NULL: a tenant placed in no unit.
    return insert(
        "INSERT INTO locataire (nom, loyer, charges, owner_id, lot_id, deleted_at) "
        "VALUES ('T', ?1, ?2, ?3, ?4, CASE WHEN ?5 THEN CURRENT_TIMESTAMP END)",
        loyer, charges, of, lot, deleted);
  }
  void receipt(std::int64_t locataire, const std::string& mois, const std::string& code) {
    // The state is found by its code. With INSERT ... SELECT an unknown code selects no row, so
    // nothing is inserted and SQLite reports no error; a misspelt code shows only as a figure that
    // is too low.
    sql("INSERT INTO quittance (locataire_id, mois, etat_id) SELECT ?1, ?2, id FROM etat_quittance_ref WHERE code = ?3",
        locataire, mois, code);
  }
  void expense(std::int64_t locataire, const std::string& mois, double montant) {
    // depense is unique on tenant, month and label, so the label is built from the amount: two
    // lines of one tenant in one month need different amounts, as 0.1 and 0.2 have below.
    sql("INSERT INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, ?3, ?4)", locataire, mois,
        "L" + std::to_string(montant), montant);
  }
  void received(std::int64_t locataire, const std::string& mois, double total_percu) {
    sql("INSERT INTO loyer_mensuel (locataire_id, mois, total_percu) VALUES (?1, ?2, ?3)", locataire, mois,
        total_percu);
  }
  std::int64_t building(std::int64_t of, double yearly = 0, double mensualite = 0, bool deleted = false) {
    // One number sets three yearly charges: the tax in full, the insurance at half and the other
    // charges at a quarter, 1.75 times yearly in all. With 1200 that is 1200 + 600 + 300 = 2100 a
    // year, or 175 a month, to which mensualite is added.
    return insert(
        "INSERT INTO immeuble (nom, owner_id, taxe_fonciere_annuelle, assurance_pno_annuelle, "
        "charges_non_recuperables_annuelles, mensualite_emprunt, deleted_at) "
        "VALUES ('I', ?1, ?2, ?2 / 2, ?2 / 4, ?3, CASE WHEN ?4 THEN CURRENT_TIMESTAMP END)",
        of, yearly, mensualite, deleted);
  }
  std::int64_t lot(std::int64_t immeuble, std::int64_t of, const std::string& statut = "vacant", bool deleted = false) {
    // The reference is numbered by the rows already in lot, soft-deleted ones included, which
    // keeps it unique within a building as the table requires. That holds because clear() removes
    // all the lots together.
    return insert(
        "INSERT INTO lot (immeuble_id, reference_code, owner_id, statut, deleted_at) "
        "VALUES (?1, 'L' || (SELECT COUNT(*) FROM lot), ?2, ?3, CASE WHEN ?4 THEN CURRENT_TIMESTAMP END)",
        immeuble, of, statut, deleted);
  }
  void work(std::optional<std::int64_t> immeuble, const std::string& statut, std::optional<std::string> fin_prevue,
            std::optional<std::string> fin_reelle = std::nullopt, double prevu = 0, double reel = 0) {
    // No owner is written on the row. In the cases below a work counts through the owner of its
    // building, and the one without a building is left out of the expected figures.
    sql("INSERT INTO travaux (immeuble_id, statut, date_fin_prevue, date_fin_reelle, cout_prevu, cout_reel) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        immeuble, statut, fin_prevue, fin_reelle, prevu, reel);
  }
  void contractor_document(std::int64_t of, std::optional<std::string> expiration, bool contractor_deleted = false) {
    // Each document gets a contractor of its own, with the same owner as the document. The
    // deletion flag marks the contractor, not the document.
    const std::int64_t artisan = insert(
        "INSERT INTO artisan (nom, owner_id, deleted_at) VALUES ('A', ?1, CASE WHEN ?2 THEN CURRENT_TIMESTAMP END)", of,
        contractor_deleted);
    sql("INSERT INTO contractor_documents (contractor_id, owner_id, file_path, expiration_date) "
        "VALUES (?1, ?2, 'f.pdf', ?3)",
        artisan, of, expiration);
  }
  void clear() {
    // Referencing tables come before the ones they name. A tenant still naming a lot would make
    // the deletion from lot fail, because that reference has no delete action. Owners are kept, so
    // owner and other stay valid from case to case.
    for (const char* table : {"contractor_documents", "artisan", "travaux", "quittance", "depense", "loyer_mensuel",
                              "locataire", "lot", "immeuble"}) {
      sql(std::string("DELETE FROM ") + table);
    }
  }
  Json stats(year_month_day today) {
    // ASSERT macros return void and can't be used in a function with a result, so a failure is
    // recorded with EXPECT and a null Json is handed back.
    auto computed = compute_dashboard_stats(db(), owner, today);
    EXPECT_TRUE(computed) << computed.error();
    return computed ? to_json_value(*computed) : Json();
  }

  std::int64_t owner = 0;
  std::int64_t other = 0;
};

TEST_F(DashboardTest, FiguresOverTheEdgeCases) {
  using Setup = std::function<void(DashboardTest&)>;
  struct Case {
    const char* name;
    year_month_day today;
    Setup setup;
    // Holds just the figures the case is about; the other keys go unchecked. The JSON type chosen
    // for a value also picks the comparison: a float is compared within a tolerance, an integer
    // exactly.
    std::vector<std::pair<std::string, Json>> want;
  };
  // The first two cases sit on either side of a boundary. With 0.01 due and 0.01 received the
  // expected rate is 0, not 100; with 0.02 due it is 0.01 / 0.02, that is 50. kJune15 makes
  // 2025-06 the current month and 2025-05 the previous one.
  const std::vector<Case> cases = {
      {"a due total of 0.01 gives no collection rate",
       kJune15,
       [](DashboardTest& t) { t.receipt(t.tenant(0.01, 0, t.owner), "2025-06", "ENVOYEE"); },
       {{"total_du_mois", 0.01}, {"total_percu_mois", 0.01}, {"taux_encaissement_mois", 0}, {"encours_total", 0}}},
      {"a due total of 0.02 gives H / L",
       kJune15,
       [](DashboardTest& t) {
         t.receipt(t.tenant(0.01, 0, t.owner), "2025-06", "GENEREE");
         // This tenant owes its cent as charges and has no receipt, so it supplies the 0.01
         // outstanding and the one late tenant.
         t.tenant(0, 0.01, t.owner);
       },
       {{"total_du_mois", 0.02},
        {"total_percu_mois", 0.01},
        {"taux_encaissement_mois", 50.0},
        {"encours_total", 0.01},
        {"locataires_en_retard", 1}}},
      {"soft-deleted tenants' receipts count, not the tenants",
       kJune15,
       [](DashboardTest& t) {
         // The three receipts are counted by state, whoever holds them: GENEREE is to validate,
         // VALIDEE is to send, ARCHIVEE counts as sent. The amounts come from the live tenant
         // alone, so 100 is due and received, not 600.
         t.receipt(t.tenant(100, 0, t.owner), "2025-06", "GENEREE");
         t.receipt(t.tenant(200, 0, t.owner, std::nullopt, true), "2025-06", "VALIDEE");
         t.receipt(t.tenant(300, 0, t.owner, std::nullopt, true), "2025-06", "ARCHIVEE");
       },
       {{"total_locataires", 1},
        {"quittances_mois_courant", 3},
        {"quittances_a_valider", 1},
        {"quittances_a_envoyer", 1},
        {"quittances_envoyees_mois", 1},
        {"locataires_en_retard", 0},
        {"total_du_mois", 100.0},
        {"total_percu_mois", 100.0},
        {"taux_encaissement_mois", 100.0}}},
      {"a receipt in any state pays; expense lines of the month are due",
       kJune15,
       [](DashboardTest& t) {
         // Due for June: 500 + 50 + 20.5 = 570.5, then 400 and 300, 1270.5 in all. Received: 570.5
         // + 300 = 870.5. The second tenant's receipt is for May, so its 400 stay outstanding, and
         // the May expense of 99 is in no total.
         const std::int64_t a = t.tenant(500, 50, t.owner);
         t.expense(a, "2025-06", 20.5);
         t.expense(a, "2025-05", 99);
         t.receipt(a, "2025-06", "GENEREE");
         const std::int64_t b = t.tenant(400, 0, t.owner);
         t.receipt(b, "2025-05", "ENVOYEE");
         t.receipt(t.tenant(300, 0, t.owner), "2025-06", "ARCHIVEE");
       },
       {{"total_locataires", 3},
        {"quittances_mois_courant", 2},
        {"quittances_a_valider", 1},
        {"quittances_a_envoyer", 0},
        {"quittances_envoyees_mois", 1},
        {"locataires_en_retard", 1},
        {"total_du_mois", 1270.5},
        {"total_percu_mois", 870.5},
        {"encours_total", 400.0},
        {"taux_encaissement_mois", 87050.0 / 127050.0 * 100.0}}},
      {"in January the previous month is December of the year before",
       year_month_day{year(2025), January, day(2)},
       [](DashboardTest& t) {
         t.building(t.owner, 1200, 500);  // 2100 a year: 175 a month
         const std::int64_t a = t.tenant(800, 0, t.owner);
         // December 2024 received 800.25 plus 100 from a soft-deleted tenant, 900.25. The rows of
         // 2025-01, of 2023-12 and of the other owner must stay out. Fixed costs are 175 + 500 =
         // 675 in either month, which leaves 225.25.
         t.received(a, "2024-12", 800.25);
         t.received(t.tenant(100, 0, t.owner, std::nullopt, true), "2024-12", 100);
         t.received(a, "2025-01", 999);
         t.received(a, "2023-12", 50);
         t.received(t.tenant(10, 0, t.other), "2024-12", 10);
         t.receipt(a, "2025-01", "VALIDEE");
         t.receipt(a, "2024-12", "VALIDEE");
       },
       {{"revenus_mensuels_precedent", 900.25},
        {"depenses_fixes_mensuelles", 675.0},
        {"depenses_fixes_mensuelles_precedent", 675.0},
        {"solde_net_mois_precedent", 225.25},
        {"quittances_mois_courant", 1},
        {"quittances_a_envoyer", 1}}},
      {"lot statuses in any case; a lot of a soft-deleted building counts",
       kJune15,
       [](DashboardTest& t) {
         // Five live lots count, the one in the deleted building among them, and three are let
         // whatever the capitals: 3 / 5 = 60 percent. The deleted building itself is not counted.
         const std::int64_t i = t.building(t.owner);
         const std::int64_t gone = t.building(t.owner, 0, 0, true);
         t.lot(i, t.owner, "LOUE");
         t.lot(i, t.owner, "Loue");
         t.lot(gone, t.owner, "loue");
         t.lot(i, t.owner, "vacant");
         t.lot(i, t.owner, "travaux");
         t.lot(i, t.owner, "loue", true);
         t.lot(t.building(t.other), t.other, "loue");
       },
       {{"total_immeubles", 1}, {"total_lots", 5}, {"lots_occupes", 3}, {"taux_occupation_global", 60.0}}},
      {"works late only strictly before today; planned ones only in travaux_en_retard",
       kJune15,
       [](DashboardTest& t) {
         // An end planned for today is not late, one of yesterday is, and a missing date is not.
         // The late planned work brings travaux_en_retard to 2 while chantiers_en_retard stays at
         // 1; it still counts in the total of 5.
         const std::int64_t i = t.building(t.owner);
         t.work(i, "en_cours", "2025-06-15");
         t.work(i, "en_cours", "2025-06-14");
         t.work(i, "en_cours", std::nullopt);
         t.work(i, "planifie", "2025-06-01");
         t.work(i, "termine", "2025-01-01");
         t.work(std::nullopt, "en_cours", "2020-01-01");
         t.work(t.building(t.other), "en_cours", "2020-01-01");
       },
       {{"total_chantiers", 5},
        {"chantiers_termines", 1},
        {"chantiers_en_cours", 3},
        {"chantiers_en_retard", 1},
        {"travaux_en_retard", 2}}},
      {"works expenses of the month: termine with a real end in the month",
       kJune15,
       [](DashboardTest& t) {
         // Only the first two lines are finished works ending in June: 1000.1 + 0.2 = 1000.3. The
         // total real cost ignores state and date: 1000.3 + 7 + 11 + 13 = 1031.3, without the
         // other owner's 17.
         const std::int64_t i = t.building(t.owner);
         t.work(i, "termine", std::nullopt, "2025-06-03", 0, 1000.1);
         t.work(i, "termine", std::nullopt, "2025-06-30", 0, 0.2);
         t.work(i, "termine", std::nullopt, "2025-05-31", 0, 7);
         t.work(i, "en_cours", std::nullopt, "2025-06-02", 0, 11);
         t.work(i, "termine", std::nullopt, std::nullopt, 0, 13);
         t.work(t.building(t.other), "termine", std::nullopt, "2025-06-03", 0, 17);
       },
       {{"depenses_travaux_mois", 1000.3}, {"travaux_cout_reel_total", 1031.3}}},
      {"real costs above planned",
       kJune15,
       [](DashboardTest& t) {
         // The variance is real minus planned, 1350.5 - 1200 = 150.5. What remains of the plan
         // stops at 0 when costs exceed it, where the next case has 1000.1 - 0.2 = 999.9
         // remaining.
         const std::int64_t i = t.building(t.owner);
         t.work(i, "termine", std::nullopt, std::nullopt, 1000, 1250.5);
         t.work(i, "en_cours", std::nullopt, std::nullopt, 200, 100);
       },
       {{"travaux_cout_prevu_total", 1200.0},
        {"travaux_cout_reel_total", 1350.5},
        {"travaux_prevus_restants", 0},
        {"travaux_variance_total", 150.5}}},
      {"real costs below planned",
       kJune15,
       [](DashboardTest& t) { t.work(t.building(t.owner), "en_cours", std::nullopt, std::nullopt, 1000.1, 0.2); },
       {{"travaux_prevus_restants", 999.9}, {"travaux_variance_total", -999.9}}},
      {"contractor documents expired before today, whatever their owner",
       kJune15,
       [](DashboardTest& t) {
         // The two counted are the other owner's document of yesterday and the one whose
         // contractor is soft-deleted. A document expiring today, or with no date, is not counted.
         t.contractor_document(t.other, "2025-06-14");
         t.contractor_document(t.owner, "2025-06-15");
         t.contractor_document(t.owner, std::nullopt);
         t.contractor_document(t.owner, "2024-01-01", true);
       },
       {{"documents_artisan_expires", 2}}},
      {"rent of tenants placed in the owner's live lots",
       kJune15,
       [](DashboardTest& t) {
         const std::int64_t gone = t.building(t.owner, 0, 0, true);
         const std::int64_t i = t.building(t.owner, 2400, 100.5);  // 4200 a year: 350 a month
         // The lot decides, not the tenant's owner: 750 from a live lot in a deleted building plus
         // 600 from the other owner's tenant gives 1350. The four tenants of 1000 fail on a
         // deleted lot, a deleted tenant, no lot and a foreign lot. Then 1350 - 450.5 = 899.5, and
         // twelve times that is 10794. Nothing was received in May, so the previous balance is
         // -450.5.
         t.tenant(700, 50, t.owner, t.lot(gone, t.owner, "loue"));
         t.tenant(600, 0, t.other, t.lot(i, t.owner, "loue"));
         t.tenant(1000, 0, t.owner, t.lot(i, t.owner, "loue", true));
         t.tenant(1000, 0, t.owner, t.lot(i, t.owner, "loue"), true);
         t.tenant(1000, 0, t.owner);
         t.tenant(1000, 0, t.other, t.lot(t.building(t.other), t.other, "loue"));
       },
       {{"revenus_mensuels", 1350.0},
        {"depenses_fixes_mensuelles", 450.5},
        {"solde_net_mois", 899.5},
        {"cashflow_annuel_projete", 10794.0},
        {"revenus_mensuels_precedent", 0},
        {"solde_net_mois_precedent", -450.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    c.setup(*this);
    const Json got = stats(c.today);
    for (const auto& [key, value] : c.want) {
      // Rates and the figures that hold a twelfth are unrounded quotients: equal to the want's last bits.
      if (value.is_number_float()) {
        EXPECT_NEAR(got.value(key, Json()).get<double>(), value.get<double>(), 1e-9) << key;
      } else {
        // JSON numbers compare by value across types, so an expected 0 also matches 0.0. A missing
        // key reads as null and fails.
        EXPECT_EQ(got.value(key, Json()), value) << key;
      }
    }
  }
}

// Stored amounts whose sum in euros carries binary noise (410.1 + 520.2 is
// 930.3000000000001 in doubles) answer the exact cents.
TEST_F(DashboardTest, SumsOfStoredAmountsAreExactCents) {
  using Setup = std::function<void(DashboardTest&)>;
  struct Case {
    const char* name;
    Setup setup;
    // Comparing the serialized text makes 930.3000000000001 fail, which the tolerance of the
    // previous test would let through.
    std::vector<std::pair<std::string, std::string>> want;  // key, JSON text
  };
  const std::vector<Case> cases = {
      {"410,10 € and 520,20 € owed, nothing received",
       [](DashboardTest& t) {
         const std::int64_t i = t.building(t.owner);
         t.tenant(410.1, 0, t.owner, t.lot(i, t.owner, "loue"));
         t.tenant(520.2, 0, t.owner, t.lot(i, t.owner, "loue"));
       },
       {{"total_du_mois", "930.3"},
        {"total_percu_mois", "0.0"},
        {"encours_total", "930.3"},
        {"revenus_mensuels", "930.3"},
        {"solde_net_mois", "930.3"},
        {"cashflow_annuel_projete", "11163.6"}}},
      {"1528,03 € received, 520 € still owed",
       [](DashboardTest& t) {
         t.receipt(t.tenant(1450, 78.03, t.owner), "2025-06", "ENVOYEE");
         t.tenant(470, 50, t.owner);
       },
       {{"total_du_mois", "2048.03"}, {"total_percu_mois", "1528.03"}, {"encours_total", "520.0"}}},
      {"1171,78 € and 1171,79 € owed",
       [](DashboardTest& t) {
         t.tenant(1100, 71.78, t.owner);
         t.tenant(1100, 71.79, t.owner);
       },
       {{"total_du_mois", "2343.57"}, {"encours_total", "2343.57"}}},
      {"an expense line of the month beside the rent",
       [](DashboardTest& t) {
         const std::int64_t a = t.tenant(410.1, 0, t.owner);
         t.expense(a, "2025-06", 0.1);
         t.expense(a, "2025-06", 0.2);
         t.expense(t.tenant(520.2, 0, t.owner), "2025-06", 0.3);
       },
       {{"total_du_mois", "930.9"}, {"encours_total", "930.9"}}},
      {"last month's receipts against two loan payments",
       [](DashboardTest& t) {
         // The loans add up to 410.1 + 520.2 = 930.3 and the rents to 2343.57, so either month
         // leaves 1413.27 and the year 16959.24.
         const std::int64_t i = t.building(t.owner, 0, 410.1);
         t.building(t.owner, 0, 520.2);
         const std::int64_t a = t.tenant(1100, 71.78, t.owner, t.lot(i, t.owner, "loue"));
         const std::int64_t b = t.tenant(1100, 71.79, t.owner, t.lot(i, t.owner, "loue"));
         t.received(a, "2025-05", 1171.78);
         t.received(b, "2025-05", 1171.79);
       },
       {{"revenus_mensuels", "2343.57"},
        {"revenus_mensuels_precedent", "2343.57"},
        {"depenses_fixes_mensuelles", "930.3"},
        {"solde_net_mois", "1413.27"},
        {"solde_net_mois_precedent", "1413.27"},
        {"cashflow_annuel_projete", "16959.24"}}},
      {"works costs",
       [](DashboardTest& t) {
         const std::int64_t i = t.building(t.owner);
         t.work(i, "termine", std::nullopt, "2025-06-03", 1171.78, 410.1);
         t.work(i, "termine", std::nullopt, "2025-06-20", 1171.79, 520.2);
       },
       {{"depenses_travaux_mois", "930.3"},
        {"travaux_cout_reel_total", "930.3"},
        {"travaux_cout_prevu_total", "2343.57"},
        {"travaux_prevus_restants", "1413.27"},
        {"travaux_variance_total", "-1413.27"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    c.setup(*this);
    const Json got = stats(kJune15);
    for (const auto& [key, text] : c.want) EXPECT_EQ(got.value(key, Json()).dump(), text) << key;
  }
}

// Yearly charges of 12520 are 1043.333… a month; the year is twelve of those,
// 12520.00 once rounded where it is shown, not twelve rounded months (12519.96).
TEST_F(DashboardTest, TheYearComesFromTheUnroundedMonths) {
  sql("INSERT INTO immeuble (nom, owner_id, taxe_fonciere_annuelle) VALUES ('I', ?1, 12520)", owner);
  // This second building has no charges; it is there to hold the lot, so the yearly 12520 stays
  // the only cost.
  const std::int64_t i = building(owner);
  tenant(2000, 86.67, owner, lot(i, owner, "loue"));
  const Json got = stats(kJune15);
  EXPECT_EQ(got["depenses_fixes_mensuelles"].get<double>(), 12520 / 12.0);
  // 2086.67 - 1043.333... = 1043.3366..., shown as 1043.34. Twelve of those would give 12520.08,
  // while 12 x 2086.67 - 12520 gives the 12520.04 expected next.
  EXPECT_EQ(round_cents(got["solde_net_mois"].get<double>()), 1043.34);
  // The twelfths cancel over the year: the whole cents, with nothing to round.
  EXPECT_EQ(got["cashflow_annuel_projete"].dump(), "12520.04");
  sql("DELETE FROM locataire");
  EXPECT_EQ(stats(kJune15)["cashflow_annuel_projete"].dump(), "-12520.0");
}

TEST_F(DashboardTest, AnOwnerWithNothingGetsZerosWhateverTheOtherOwnerHas) {
  // The other owner gets rows in the tables behind the owner's figures. No contractor document is
  // added, because those count whatever their owner and would not give zero.
  const std::int64_t i = building(other, 1200, 300);
  const std::int64_t t = tenant(500, 20, other, lot(i, other, "loue"));
  receipt(t, "2025-06", "ENVOYEE");
  expense(t, "2025-06", 12);
  received(t, "2025-05", 520);
  work(i, "en_cours", "2025-01-01", std::nullopt, 100, 300);
  work(i, "termine", "2025-01-01", "2025-06-01", 100, 300);

  const Json got = stats(kJune15);
  ASSERT_EQ(got.size(), kKeys.size());
  for (const auto& key : kKeys) {
    SCOPED_TRACE(key);
    if (key == "top_encours") {
      EXPECT_EQ(got[key], Json::array());
    } else {
      EXPECT_EQ(got[key], 0);
    }
  }
}

TEST_F(DashboardTest, TheCommandAnswersTheKeysInOrder) {
  // The command takes no date from the test. A receipt of 2000-01 can't belong to the current
  // month, so the tenant is late on whatever day the test runs.
  receipt(tenant(100, 0, owner), "2000-01", "GENEREE");
  const Json got = ok("get_dashboard_stats");
  std::vector<std::string> keys;
  for (const auto& [key, value] : got.items()) keys.push_back(key);
  EXPECT_EQ(keys, kKeys);
  EXPECT_EQ(got["total_locataires"], 1);
  EXPECT_EQ(got["total_du_mois"], 100.0);
  EXPECT_EQ(got["locataires_en_retard"], 1);
  EXPECT_TRUE(got["top_encours"].is_array());
}

TEST_F(DashboardTest, AFailingQueryIsTheErrorWithTheDatabaseText) {
  work(building(owner), "en_cours", "2025-01-01", std::nullopt, 100, 300);
  sql("ALTER TABLE travaux DROP COLUMN cout_prevu");
  // Taken after the column is dropped, so the comparison at the end covers the command alone: a
  // failing read must leave the database as it was.
  const std::string before = snapshot();
  const std::string error = err("get_dashboard_stats");
  EXPECT_NE(error.find("no such column"), std::string::npos) << error;
  EXPECT_NE(error.find("cout_prevu"), std::string::npos) << error;
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace fw::test
