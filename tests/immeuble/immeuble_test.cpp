// Buildings: the owner's live list, updates limited to the owner's live rows,
// the soft delete with its trash and audit entries, and the building figures.

#include "commands/immeuble.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

using namespace std::chrono;

// Works through the application's commands as the active owner, so a test that needs a second
// owner's rows switches, creates them and switches back.
class ImmeubleTest : public AppFixture {
 protected:
  std::int64_t create(Json form) { return ok("create_immeuble", {{"form", std::move(form)}}).get<std::int64_t>(); }
  std::int64_t create_named(const std::string& nom) { return create(building_form(nom)); }

  // Keeps the order of the answer, so comparing with a vector checks the sort as well as the
  // content.
  std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    for (const auto& item : ok("list_immeubles")) names.push_back(item["nom"].get<std::string>());
    return names;
  }
};

TEST_F(ImmeubleTest, ListShowsTheOwnersLiveBuildingsInByteOrderWithDefaults) {
  // An owner without buildings gets an empty array, not null.
  EXPECT_EQ(ok("list_immeubles"), Json::array());
  for (const char* nom : {"abc", "École", "Abc"}) create_named(nom);
  ok("delete_immeuble", {{"id", create_named("Démoli")}});
  // Old rows may hold NULL texts and amounts.
  const auto old = insert(
      "INSERT INTO immeuble (nom, adresse, commentaire, valeur_acquisition, date_achat, owner_id) "
      "VALUES ('Ancien', NULL, NULL, NULL, NULL, (SELECT owner_id FROM immeuble LIMIT 1))");
  // The switch has to come after the raw insert: its subquery takes the owner of whichever row it
  // finds, and up to here all the rows have the same one.
  const auto owner = switch_to_other_owner();
  create_named("Autre bailleur");
  ok("set_active_owner_id", {{"ownerId", owner}});

  // In UTF-8 bytes "A" (0x41) comes before "a" (0x61), and "É" starts with 0xC3, after both. A
  // sort that ignored case would put "abc" next to "Abc".
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"Abc", "Ancien", "abc", "École"}));
  const auto list = ok("list_immeubles");
  // Compared as text, so the order of the keys and the form of the numbers (0.0, not 0) count too.
  // Missing texts become "" and missing amounts 0.0, while missing dates stay null.
  EXPECT_EQ(list[1].dump(), R"({"id":)" + std::to_string(old) +
                                R"(,"nom":"Ancien","adresse":"","commentaire":"","valeur_acquisition":0.0,)"
                                R"("date_achat":null,"taxe_fonciere_annuelle":0.0,"assurance_pno_annuelle":0.0,)"
                                R"("charges_non_recuperables_annuelles":0.0,"mensualite_emprunt":0.0,)"
                                R"("date_fin_pret":null,"apport_initial":0.0})");
}

TEST_F(ImmeubleTest, CreateAndUpdateStoreTheFormAsGiven) {
  // An empty name is accepted by the create command.
  auto form = building_form("");
  // The id in a create form is ignored; the database gives its own, as the check after the
  // creation shows.
  form["id"] = 42;
  form["valeur_acquisition"] = 1200;
  form["date_achat"] = "2020-05-01";
  const auto id = create(form);
  EXPECT_NE(id, 42);
  EXPECT_EQ(scalar<std::string>("SELECT nom FROM immeuble WHERE id = " + std::to_string(id)), "");
  EXPECT_EQ(scalar<double>("SELECT valeur_acquisition FROM immeuble WHERE id = " + std::to_string(id)), 1200.0);

  // An old stamp lets the last check see the update's new one without waiting for the clock. Both
  // are year-first texts, so comparing them as strings compares the times.
  db().exec("UPDATE immeuble SET updated_at = '2000-01-01 00:00:00'").value();
  auto update = building_form("Les Tilleuls");
  update["id"] = id;
  update["mensualite_emprunt"] = 812.37;
  update["date_fin_pret"] = "2040-12-31";
  EXPECT_EQ(ok("update_immeuble", {{"form", update}}), nullptr);
  const auto item = ok("list_immeubles")[0];
  EXPECT_EQ(item["nom"], "Les Tilleuls");
  EXPECT_EQ(item["mensualite_emprunt"], 812.37);
  EXPECT_EQ(item["date_fin_pret"], "2040-12-31");
  // The purchase date stored at creation was 2020-05-01. The second form does not set one, and the
  // update writes the whole form, so the date is cleared.
  EXPECT_EQ(item["date_achat"], nullptr);
  EXPECT_GT(scalar<std::string>("SELECT updated_at FROM immeuble"), "2000-01-01 00:00:00");
}

TEST_F(ImmeubleTest, RefusedFormsAndUpdatesChangeNothing) {
  const auto live = create_named("Les Tilleuls");
  const auto gone = create_named("Démoli");
  ok("delete_immeuble", {{"id", gone}});
  // The foreign building needs the other owner active while it is created; the first owner must be
  // active again before the refusals, or `live` and `gone` would be foreign too.
  const auto owner = switch_to_other_owner();
  const auto foreign = create_named("Autre bailleur");
  ok("set_active_owner_id", {{"ownerId", owner}});

  auto without_id = building_form("X");
  auto null_address = building_form("X");
  // A valid, live id leaves the null address as the sole reason for the refusal.
  null_address["id"] = live;
  null_address["adresse"] = nullptr;
  auto missing_equity = building_form("X");
  missing_equity.erase("apport_initial");
  auto with_id = [](std::int64_t id) {
    auto form = building_form("X");
    form["id"] = id;
    return form;
  };

  struct Case {
    const char* command;
    Json form;
    std::string want;
  };
  // A foreign, a deleted and an unknown id get the same message, so the answer does not tell which
  // of them it was.
  const std::vector<Case> cases = {
      {"update_immeuble", without_id, "ID manquant pour la mise à jour"},
      {"update_immeuble", with_id(foreign), "Immeuble introuvable pour le bailleur actif."},
      {"update_immeuble", with_id(gone), "Immeuble introuvable pour le bailleur actif."},
      {"update_immeuble", with_id(9999), "Immeuble introuvable pour le bailleur actif."},
      {"update_immeuble", null_address,
       "invalid args `form` for command `update_immeuble`: invalid type: null, expected a string"},
      {"create_immeuble", missing_equity,
       "invalid args `form` for command `create_immeuble`: missing field `apport_initial`"},
  };
  // Taken after the set-up, once for all the cases: the comparison behind the loop fails if any
  // one of them wrote something.
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form.dump());
    EXPECT_EQ(err(c.command, {{"form", c.form}}), c.want);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ImmeubleTest, DeleteWritesSoftDeleteTrashAndAuditTogether) {
  const auto id = create_named("Les Tilleuls");
  // The lot is there to show, further down, what deleting and restoring a building does to the
  // lots in it.
  insert("INSERT INTO lot (immeuble_id, reference_code, owner_id) VALUES (?1, 'A1', ?2)", id,
         ok("get_active_owner_id").get<std::int64_t>());

  // A trash entry that cannot be written takes the soft delete back with it.
  db().exec(
          "CREATE TRIGGER refuse_trash BEFORE INSERT ON trash_entry BEGIN SELECT RAISE(ABORT, 'corbeille pleine'); END")
      .value();
  const std::string before = snapshot();
  // The text raised by the trigger comes through as the command's error, unchanged. The snapshot
  // then shows that no soft delete or audit row was left without its trash entry.
  EXPECT_EQ(err("delete_immeuble", {{"id", id}}), "corbeille pleine");
  EXPECT_EQ(snapshot(), before);
  // Without the trigger the very same call has to succeed, so the refusal above was due to the
  // trash entry alone.
  db().exec("DROP TRIGGER refuse_trash").value();

  EXPECT_EQ(ok("delete_immeuble", {{"id", id}}), nullptr);
  const auto sid = std::to_string(id);
  EXPECT_EQ(count("immeuble WHERE deleted_at IS NOT NULL AND id = " + sid), 1);
  // The subquery can name the owner without a filter because the table holds a single building.
  EXPECT_EQ(count("trash_entry WHERE entity_type = 'immeuble' AND entity_id = " + sid +
                  " AND reason = 'Suppression depuis Immeubles' AND owner_id = (SELECT owner_id FROM immeuble)"),
            1);
  EXPECT_EQ(count("audit_log WHERE action = 'SOFT_DELETE' AND entity_type = 'immeuble' AND entity_label = "
                  "'Les Tilleuls' AND entity_id = " +
                  sid),
            1);
  // The lot's own row is not marked as deleted. It leaves the list of lots, checked two lines
  // below, because its building is in the trash.
  EXPECT_EQ(count("lot WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(ok("list_immeubles"), Json::array());
  EXPECT_EQ(ok("list_lots"), Json::array());

  // A second delete must not add another trash or audit entry.
  const std::string after = snapshot();
  EXPECT_EQ(err("delete_immeuble", {{"id", id}}), "Immeuble introuvable ou deja supprime.");
  EXPECT_EQ(snapshot(), after);

  // Restored from the trash, it comes back with its lot unchanged.
  ok("restore_entity", {{"trashId", scalar<std::int64_t>("SELECT id FROM trash_entry")}});
  EXPECT_EQ(listed_names(), std::vector<std::string>{"Les Tilleuls"});
  // The lot needs no restoring of its own: its row stayed live all along and shows again with its
  // building.
  EXPECT_EQ(ok("list_lots").size(), 1u);
}

TEST_F(ImmeubleTest, OtherOwnersAndDeletedBuildingsAreRefused) {
  const auto gone = create_named("Démoli");
  ok("delete_immeuble", {{"id", gone}});
  const auto owner = switch_to_other_owner();
  const auto foreign = create_named("Autre bailleur");
  ok("set_active_owner_id", {{"ownerId", owner}});

  const std::string before = snapshot();
  // The explicit type on 9999 is needed: a braced list in a range-for must hold one type, and the
  // other two are std::int64_t.
  for (auto id : {foreign, gone, std::int64_t{9999}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(err("get_building_stats", {{"buildingId", id}}), "Immeuble introuvable pour le bailleur actif.");
    EXPECT_EQ(err("get_building_financial_stats", {{"buildingId", id}}),
              "Immeuble introuvable pour le bailleur actif.");
  }
  // The delete command answers a foreign building with its own wording, the same as for one
  // already deleted.
  EXPECT_EQ(err("delete_immeuble", {{"id", foreign}}), "Immeuble introuvable ou deja supprime.");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(ok("get_active_owner_id").get<std::int64_t>(), owner);
}

// Inserts its rows with SQL, which lets a test choose deletion marks, missing values and unusual
// spellings. Lots and tenants get the owner active at the time of the call, so they have to be
// added before any switch.
class BuildingFiguresTest : public ImmeubleTest {
 protected:
  std::int64_t owner() { return ok("get_active_owner_id").get<std::int64_t>(); }

  // The CASE has no ELSE, so a false `deleted` stores NULL, which means live.
  std::int64_t lot(std::int64_t building, const std::string& ref, const std::string& statut, bool deleted = false) {
    return insert(
        "INSERT INTO lot (immeuble_id, reference_code, statut, owner_id, deleted_at) "
        "VALUES (?1, ?2, ?3, ?4, CASE WHEN ?5 THEN CURRENT_TIMESTAMP END)",
        building, ref, statut, owner(), deleted);
  }

  std::int64_t tenant(std::int64_t lot_id, double loyer, double charges, double encours_initial = 0,
                      bool deleted = false) {
    return insert(
        "INSERT INTO locataire (nom, lot_id, loyer, charges, encours_initial, owner_id, deleted_at) "
        "VALUES ('Locataire', ?1, ?2, ?3, ?4, ?5, CASE WHEN ?6 THEN CURRENT_TIMESTAMP END)",
        lot_id, loyer, charges, encours_initial, owner(), deleted);
  }

  // nullopt stands for a month whose running arrears are missing.
  void month(std::int64_t tenant_id, const std::string& mois, std::optional<double> encours_cumule) {
    insert("INSERT INTO loyer_mensuel (locataire_id, mois, encours_cumule) VALUES (?1, ?2, ?3)", tenant_id, mois,
           encours_cumule);
  }

  // `fin` is the real end of the works. nullopt and "" are different inputs here, and the yearly
  // figures treat them differently.
  void work(std::int64_t building, double cost, std::optional<std::string> debut, std::optional<std::string> fin) {
    insert(
        "INSERT INTO travaux (immeuble_id, titre, cout_reel, date_debut, date_fin_reelle) "
        "VALUES (?1, 'Travaux', ?2, ?3, ?4)",
        building, cost, debut, fin);
  }
};

TEST_F(BuildingFiguresTest, StatisticsCountLiveLotsAndTheirLiveTenants) {
  const auto id = create_named("Les Tilleuls");
  // With no lots and no purchase value the rates are 0.0 instead of a division by zero.
  EXPECT_EQ(ok("get_building_stats", {{"buildingId", id}}).dump(),
            R"({"total_lots":0,"occupied_lots":0,"monthly_income":0.0,"total_arrears":0.0,)"
            R"("occupancy_rate":0.0,"gross_yield":0.0})");

  // The capitals matter: this lot must count as occupied although the others spell the status in
  // lower case.
  const auto let = lot(id, "A1", "LOUE");
  const auto free = lot(id, "A2", "vacant");
  const auto works = lot(id, "A3", "travaux");
  const auto gone = lot(id, "A4", "loue", true);
  const auto paying = tenant(let, 700, 50);
  // The months are running totals, so the later one, 120, is what this tenant owes, not the sum of
  // 170.
  month(paying, "2024-11", 50);
  month(paying, "2024-12", 120);
  // No month is recorded for this tenant, so the 75 owed at the start counts.
  tenant(free, 400, 20, 75);
  const auto unpaid = tenant(works, 300, 0, 40);
  // The latest month has no running total, so the figure falls back to the initial 40.
  month(unpaid, "2024-12", std::nullopt);
  tenant(gone, 1000, 0, 500);        // a live tenant on a deleted lot
  tenant(free, 1000, 0, 500, true);  // a deleted tenant on a live lot
  auto form = building_form("Les Tilleuls");
  form["id"] = id;
  // Chosen for a round yield: 1,470 a month is 17,640 a year, a tenth of 176,400. The figure is a
  // ratio here, whereas the financial statistics give percentages.
  form["valeur_acquisition"] = 176400;
  ok("update_immeuble", {{"form", form}});

  const auto stats = ok("get_building_stats", {{"buildingId", id}});
  EXPECT_EQ(stats["total_lots"], 3);
  // Occupation follows the lot's status, not its tenants: A2 and A3 have live tenants and still do
  // not count.
  EXPECT_EQ(stats["occupied_lots"], 1);
  EXPECT_DOUBLE_EQ(stats["monthly_income"].get<double>(), 750.0 + 420.0 + 300.0);
  EXPECT_DOUBLE_EQ(stats["total_arrears"].get<double>(), 120.0 + 75.0 + 40.0);
  EXPECT_DOUBLE_EQ(stats["occupancy_rate"].get<double>(), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(stats["gross_yield"].get<double>(), 0.1);
}

TEST_F(BuildingFiguresTest, FinancialFiguresOfTheWorkedExample) {
  auto form = building_form("Les Tilleuls");
  // With a rent of 1,500 a month: 18,000 a year less 2,000 of charges and 9,600 of loan leaves
  // 6,400. Gross yield is 18,000 / 200,000 = 9%, net (18,000 - 2,000) / 200,000 = 8%, and equity
  // 6,400 / 40,000 = 16%.
  form["valeur_acquisition"] = 200000;
  form["taxe_fonciere_annuelle"] = 1200;
  form["assurance_pno_annuelle"] = 300;
  form["charges_non_recuperables_annuelles"] = 500;
  form["mensualite_emprunt"] = 800;
  form["apport_initial"] = 40000;
  // Not in year-month-day form: the text must come back as stored, with no label computed from it.
  form["date_fin_pret"] = "15/01/2030";
  const auto id = create(form);
  tenant(lot(id, "A1", "loue"), 1400, 100);

  const auto stats = ok("get_building_financial_stats", {{"buildingId", id}});
  const std::vector<std::pair<const char*, double>> want = {
      {"revenue_monthly", 1500},
      {"revenue_yearly", 18000},
      {"owner_charges_yearly", 2000},
      {"owner_charges_monthly", 2000.0 / 12.0},
      {"loan_payment_monthly", 800},
      {"loan_payment_yearly", 9600},
      {"cashflow_monthly_before_tax", 1500 - 2000.0 / 12.0 - 800},
      {"cashflow_yearly_before_tax", 6400},
      {"gross_yield_percent", 9},
      {"net_yield_before_tax_percent", 8},
      {"equity_yield_percent", 16},
  };
  // 2,000 / 12 has no exact binary value, hence the small tolerance.
  for (const auto& [key, value] : want) {
    SCOPED_TRACE(key);
    EXPECT_NEAR(stats[key].get<double>(), value, 1e-9);
  }
  EXPECT_EQ(stats["loan_end_date"], "15/01/2030");
  EXPECT_EQ(stats["loan_remaining_label"], nullptr);

  // Without value or equity the yields are 0; a readable end date gets its label.
  form["id"] = id;
  // A negative value shows that the yields need a value above zero, not merely one other than
  // zero.
  form["valeur_acquisition"] = -5;
  form["apport_initial"] = 0;
  // A date long past gives the same label whatever day the test runs.
  form["date_fin_pret"] = "2000-01-01";
  ok("update_immeuble", {{"form", form}});
  const auto zero = ok("get_building_financial_stats", {{"buildingId", id}});
  EXPECT_EQ(zero["gross_yield_percent"], 0.0);
  EXPECT_EQ(zero["net_yield_before_tax_percent"], 0.0);
  EXPECT_EQ(zero["equity_yield_percent"], 0.0);
  EXPECT_EQ(zero["loan_remaining_label"], "Prêt terminé");
}

// The function takes today as an argument, so these cases need neither the database nor the clock.
TEST(LoanRemainingLabel, MonthsFromTodayToTheEndDate) {
  struct Case {
    year_month_day today;
    std::optional<std::string> end;
    std::optional<std::string> want;
  };
  const auto march10 = 2025y / March / 10;
  const auto jan31 = 2025y / January / 31;
  // Whole months are counted, one less if the end's day is below today's: from 10 March 2025 to
  // August 2027 is 29 months, so the 10th gives 2 years 5 months and the 9th one month less. Short
  // months get no allowance: 31 January to 28 February is 0 months, and 29 February 2024 to 28
  // February 2025 is 11.
  const std::vector<Case> cases = {
      {march10, "2025-03-09", "Prêt terminé"},
      {march10, "2025-03-10", "0 ans 0 mois"},
      {march10, "2027-08-09", "2 ans 4 mois"},
      {march10, "2027-08-10", "2 ans 5 mois"},
      {march10, "2026-03-10", "1 ans 0 mois"},
      {march10, "2026-04-10", "1 ans 1 mois"},
      {jan31, "2025-02-28", "0 ans 0 mois"},
      {jan31, "2025-03-30", "0 ans 1 mois"},
      {jan31, "2025-03-31", "0 ans 2 mois"},
      {2024y / February / 29, "2025-02-28", "0 ans 11 mois"},
      {2024y / February / 29, "2024-12-31", "0 ans 10 mois"},
      {march10, std::nullopt, std::nullopt},
      {march10, "", std::nullopt},
      {march10, "15/01/2030", std::nullopt},
      {march10, "2030-15-01", std::nullopt},
      {march10, "2030-02-30", std::nullopt},
      {march10, "2030-01-15 00:00:00", std::nullopt},
      {march10, "2030-01-15x", std::nullopt},
      {march10, " 2030-01-15", std::nullopt},
  };
  // The text must be exactly a real calendar date: month 15, 30 February, a time or letter after
  // the date and a leading space all give no label, as do a missing and an empty date.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end.value_or("(none)"));
    EXPECT_EQ(loan_remaining_label(c.end, c.today), c.want);
  }
}

TEST_F(BuildingFiguresTest, AdjustedFiguresChargeThisYearsWorks) {
  // The works are dated relative to the current year, since the command charges those of the year
  // in which it runs.
  const int year = std::stoi(local_today().substr(0, 4));
  const auto this_year = std::to_string(year);
  const auto last_year = std::to_string(year - 1);

  auto form = building_form("Les Tilleuls");
  form["valeur_acquisition"] = 200000;
  // The three yearly charges add up to 1,200, which is 100 a month.
  form["taxe_fonciere_annuelle"] = 700;
  form["assurance_pno_annuelle"] = 300;
  form["charges_non_recuperables_annuelles"] = 200;
  form["mensualite_emprunt"] = 300;
  const auto id = create(form);
  const auto other = create_named("Voisin");
  // Checked before the neighbour gets works of its own further down, while its figures are still
  // all zero.
  EXPECT_EQ(ok("get_building_adjusted_kpis", {{"buildingId", other}}).dump(),
            R"({"travaux_annee_en_cours":0.0,"cashflow_mensuel_ajuste":0.0,"cashflow_annuel_ajuste":0.0,)"
            R"("rendement_net_ajuste_percent":0.0})");

  // M = 1,000: live tenants, a deleted lot's included; a tenant in the trash does not count.
  tenant(lot(id, "A1", "loue"), 500, 50);
  // 550 + 300 + 150 makes the 1,000. The 300 of the deleted lot counts here, whereas
  // get_building_stats leaves such a tenant out.
  tenant(lot(id, "A2", "loue", true), 300, 0);
  tenant(lot(id, "A3", "vacant"), 150, 0);
  tenant(lot(id, "A4", "loue"), 900, 0, 0, true);
  // W = 2,400: ended this year, or started this year with no real end.
  work(id, 1000, last_year + "-06-01", this_year + "-01-15");
  work(id, 1400, this_year + "-02-01", std::nullopt);
  // Both dates lie in last year, so nothing is charged to this one.
  work(id, 5000, last_year + "-01-01", last_year + "-12-31");
  // The real end decides when there is one: it lies in last year, so the start in this year does
  // not count.
  work(id, 5000, this_year + "-01-01", last_year + "-12-31");
  // An empty end is not a missing one, so these works count neither as ended this year nor as
  // still open.
  work(id, 5000, this_year + "-03-01", "");
  work(other, 5000, this_year + "-03-01", std::nullopt);

  // By month: 1,000 - 100 of charges - 300 of loan - 2,400 / 12 of works = 400, or 4,800 a year.
  // The yield leaves the loan out: (12,000 - 1,200 - 2,400) / 200,000 = 4.2%.
  const auto kpis = ok("get_building_adjusted_kpis", {{"buildingId", id}});
  EXPECT_NEAR(kpis["travaux_annee_en_cours"].get<double>(), 2400, 1e-9);
  EXPECT_NEAR(kpis["cashflow_mensuel_ajuste"].get<double>(), 400, 1e-9);
  EXPECT_NEAR(kpis["cashflow_annuel_ajuste"].get<double>(), 4800, 1e-9);
  EXPECT_NEAR(kpis["rendement_net_ajuste_percent"].get<double>(), 4.2, 1e-9);

  // Not scoped: another owner's building answers its figures, an unknown id fails.
  switch_to_other_owner();
  EXPECT_NEAR(ok("get_building_adjusted_kpis", {{"buildingId", id}})["cashflow_annuel_ajuste"].get<double>(), 4800,
              1e-9);
  EXPECT_EQ(err("get_building_adjusted_kpis", {{"buildingId", 9999}}), "Immeuble introuvable");
}

// Stored amounts whose sum in euros carries binary noise (1171.78 + 1171.79 is
// 2343.5699999999997 in doubles) give the exact cents; a monthly figure is its
// exact year divided once.
TEST_F(BuildingFiguresTest, SumsOfStoredAmountsAreExactCents) {
  const auto this_year = local_today().substr(0, 4);
  auto form = building_form("Les Tilleuls");
  form["mensualite_emprunt"] = 410.1;
  const auto id = create(form);
  // Rent and charges make 1,171.78 for this tenant and 1,171.79 for the next, the pair whose plain
  // sum is off.
  const auto a = tenant(lot(id, "A1", "loue"), 1100, 71.78);
  const auto b = tenant(lot(id, "A2", "loue"), 1100, 71.79);
  month(a, "2025-01", 410.1);
  month(b, "2025-01", 520.2);
  work(id, 410.1, this_year + "-01-10", std::nullopt);
  work(id, 520.2, this_year + "-02-10", std::nullopt);

  // The wanted figures are JSON texts compared without tolerance, so a stray binary digit makes
  // the check fail.
  struct Case {
    const char* command;
    std::vector<std::pair<const char*, const char*>> want;  // key, JSON text
  };
  // 2,343.57 x 12 = 28,122.84; less 12 x 410.10 of loan, 23,201.64; less 930.30 of works,
  // 22,271.34. A twelfth of that is 1,855.945, so a monthly figure is not rounded to cents.
  const std::vector<Case> cases = {
      {"get_building_stats", {{"monthly_income", "2343.57"}, {"total_arrears", "930.3"}}},
      {"get_building_financial_stats",
       {{"revenue_monthly", "2343.57"},
        {"revenue_yearly", "28122.84"},
        {"loan_payment_monthly", "410.1"},
        {"cashflow_monthly_before_tax", "1933.47"},
        {"cashflow_yearly_before_tax", "23201.64"}}},
      {"get_building_adjusted_kpis",
       {{"travaux_annee_en_cours", "930.3"},
        {"cashflow_mensuel_ajuste", "1855.945"},
        {"cashflow_annuel_ajuste", "22271.34"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto got = ok(c.command, {{"buildingId", id}});
    for (const auto& [key, text] : c.want) EXPECT_EQ(got[key].dump(), text) << key;
  }
}

}  // namespace
}  // namespace fw::test
