// The demo data set: its rows and figures, the completion of a present set,
// all-or-nothing writing, and a removal that takes exactly what was written.

#include "commands/demo_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/owner_scope_service.hpp"
#include "services/rent_ledger.hpp"
#include "services/texts/document_storage.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

// Writes a demo data set for an owner, alters it the way a user would, removes it again, and
// checks figures, row counts, files on disk and the database state at each stage. Control enters
// by two routes: the commands, called with `ok` or `err` and given no owner, and the helpers
// `seed_at` and `clean`, which fix the day or the owner. The table demo_seed_row ties the stages
// together, naming written rows by table and id. Tests about unchanged data take a snapshot first,
// act, then compare, so anything a setup step writes must come before that snapshot.
struct RentRow {
  double total_du = 0;
  double total_percu = 0;
  double reste_a_charge = 0;
  double encours_cumule = 0;
  // Empty for a month without payment, which keeps "not paid" apart from a paid amount of zero.
  std::optional<std::string> paiement_date;
};
// Both queries that fill this record select their columns in this same order; keep the three lists
// in step when adding a field.
FW_RECORD(RentRow, total_du, total_percu, reste_a_charge, encours_cumule, paiement_date)

// A month with what the ledger derives its figures from.
struct LedgerMonth {
  // Together with `mois` this gives the order of the running balance: months are summed per
  // tenant, oldest first.
  std::int64_t locataire_id = 0;
  std::string mois;
  // The inputs: the tenant's opening balance, the month's rent and charges, and the expense lines
  // summed afresh from depense rather than read from the month.
  double encours_initial = 0, loyer_du = 0, charges_du = 0, depenses = 0;
  double montant_locataire = 0, montant_caf = 0;
  // The figures stored with the month, which the invariant test derives again from the inputs
  // above.
  double total_depenses = 0, total_du = 0, total_percu = 0, reste_a_charge = 0, encours_cumule = 0;
};
FW_RECORD(LedgerMonth, locataire_id, mois, encours_initial, loyer_du, charges_du, depenses, montant_locataire,
          montant_caf, total_depenses, total_du, total_percu, reste_a_charge, encours_cumule)

struct DepenseLine {
  // The id shows whether a rewritten line is still the same row; the other three fields are sent
  // back to the command to hit that same line.
  std::int64_t id = 0;
  std::int64_t locataire_id = 0;
  std::string mois;
  std::string label;
};
FW_RECORD(DepenseLine, id, locataire_id, mois, label)

// The refusal naming what holds the data set.
std::string blocked(const std::string& what) {
  // Builds the whole message, closing sentence included, so that tests compare for equality and
  // would notice a second blocker being named. The fragments passed in start at the bracketed kind
  // of row and end without a full stop, as it is added here.
  return std::string(kDemoRemovalBlockedText) + " " + what + ". Rien n'a été supprimé.";
}

class DemoDataTest : public AppFixture {
 protected:
  // Returns 0 after recording a failure, so the test goes on to report its other checks. Tests
  // call it before their first count or snapshot, which puts whatever the resolution may write
  // into the baseline.
  std::int64_t owner() {
    auto id = resolve_active_owner(db());
    EXPECT_TRUE(id.has_value());
    return id ? *id : 0;
  }
  // An owner id of 0 stands for the active owner. The day is passed in because expected months and
  // dates are counted back from it; the time is fixed at 10:00:00, which shows up in the receipts'
  // generation date. On failure the result is an empty text, which equals none of the expected
  // messages.
  std::string seed_at(const std::string& today, std::int64_t for_owner = 0) {
    auto done = seed_demo_data_at(db(), for_owner ? for_owner : owner(), DemoClock{today, today + " 10:00:00"});
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error());
    return done.value_or("");
  }
  // Success and refusal both come back as text, so one equality check covers the outcome and
  // prints the refusal when the removal was meant to pass.
  std::string clean(std::int64_t for_owner) {
    auto done = clean_demo_data_of(db(), for_owner, documents);
    return done ? *done : done.error();
  }
  // One tenant's rent rows, newest month first.
  std::vector<std::string> months_of(const std::string& tenant) {
    return db()
        .query_all<std::string>(
            "SELECT l.mois FROM loyer_mensuel l JOIN locataire t ON t.id = l.locataire_id "
            "WHERE t.nom = ?1 ORDER BY l.mois DESC",
            tenant)
        .value_or(std::vector<std::string>{});
  }
  // Finds the month by tenant name without an owner, so it suits tests with a single data set: a
  // second owner's set repeats the same names. A missing row records a failure and yields zeros,
  // hence the tenant and month in the message.
  RentRow rent(const std::string& tenant, const std::string& mois) {
    auto row = db().query_one<RentRow>(
        "SELECT l.total_du, l.total_percu, l.reste_a_charge, l.encours_cumule, l.paiement_date "
        "FROM loyer_mensuel l JOIN locataire t ON t.id = l.locataire_id WHERE t.nom = ?1 AND l.mois = ?2",
        tenant, mois);
    EXPECT_TRUE(row.has_value()) << tenant << " " << mois;
    return row.value_or(RentRow{});
  }
};

// Rows that one full seed adds to each table. Several counts depend on each other: 4 tenants over
// 8 months give 32 rent months, the 6 months with a receipt give 4 x 6 = 24 receipts, and 2 months
// with an expense give 4 x 2 = 8 lines. Changing the number of tenants or months therefore moves
// several entries at once.
const std::map<std::string, std::int64_t> kFullCounts = {
    {"immeuble", 2},
    {"lot", 6},
    {"locataire", 4},
    {"bail", 4},
    {"loyer_mensuel", 32},
    {"rent_period", 4},
    {"depense", 8},
    {"quittance", 24},
    {"artisan", 4},
    {"contractor_documents", 4},
    {"travaux", 4},
    {"work_documents", 4},
    {"contract_document", 4},
    {"calendar_event", 3},
    {"irl_index", 2},
    {"rent_revision_event", 1},
    {"arrears_case", 1},
    {"reminder_event", 2},
    {"bank_account", 1},
    {"bank_statement_import", 1},
    {"bank_txn", 5},
    {"payment_match", 3},
    {"charge_category", 1},
    {"charge_expense", 2},
    {"charge_regularization", 2},
    {"audit_log", 5},
};

TEST_F(DemoDataTest, FullSeedWritesEveryRowOfTheDataSet) {
  owner();
  std::map<std::string, std::int64_t> before;
  // The counts are compared as differences, so rows already present in a fresh database do not
  // matter.
  for (const auto& [table, n] : kFullCounts) before[table] = count(table);
  EXPECT_EQ(ok("seed_demo_data").get<std::string>(), kDemoSeededText);
  for (const auto& [table, n] : kFullCounts) {
    SCOPED_TRACE(table);
    EXPECT_EQ(count(table) - before[table], n);
  }
  // The counts in the table add up to 133 while the registry holds 129, so the number of rows
  // written and the number registered are separate figures. A new demo row may change one or both.
  EXPECT_EQ(count("demo_seed_row"), 129);
  // The markers the data set promises.
  EXPECT_EQ(count("locataire WHERE nom LIKE '% Demo'"), 4);
  // In a LIKE pattern an underscore matches any one character, so the last one asks for at least
  // one more character after the common prefix.
  EXPECT_EQ(count("bank_txn WHERE reference LIKE 'DEMO-%' AND txn_hash LIKE 'demo_txn_hash_%'"), 5);
  EXPECT_EQ(count("quittance WHERE pdf_path LIKE '/demo/quittances/quittance_%'"), 24);
  EXPECT_EQ(count("calendar_event WHERE source = 'demo_seed'"), 3);
  EXPECT_EQ(count("audit_log WHERE details LIKE 'demo_seed%' AND action = 'SEED'"), 5);
  EXPECT_EQ(count("lot WHERE owner_id IS NOT NULL"), 6);
}

TEST_F(DemoDataTest, RentFiguresOfThePartPaidMonths) {
  // With this day, month 0 is 2026-06 and month 7 is 2025-11; the cases below pick months by that
  // distance.
  seed_at("2026-06-15");
  struct Case {
    std::string tenant, mois;
    double du, percu, reste;
  };
  // The part-paid months received 65 percent: 1025.00 x 0.65 = 666.25, leaving 358.75. Hugo owes
  // 45 more in 2026-03 than in 2026-04, 1530 against 1485, because month 3 carries an expense line
  // of 45. Months 0 and 1 received nothing, so their remainder equals what is due.
  for (const auto& c : std::vector<Case>{{"Lucas Demo", "2026-04", 1025.00, 666.25, 358.75},
                                         {"Hugo Demo", "2026-04", 1485.00, 965.25, 519.75},
                                         {"Hugo Demo", "2026-03", 1530.00, 994.50, 535.50},
                                         {"Camille Demo", "2026-03", 1445.00, 1445.00, 0},
                                         {"Sarah Demo", "2026-06", 1160.00, 0, 1160.00},
                                         {"Lucas Demo", "2026-05", 1025.00, 0, 1025.00}}) {
    SCOPED_TRACE(c.tenant + " " + c.mois);
    const auto row = rent(c.tenant, c.mois);
    EXPECT_DOUBLE_EQ(row.total_du, c.du);
    EXPECT_DOUBLE_EQ(row.total_percu, c.percu);
    EXPECT_DOUBLE_EQ(row.reste_a_charge, c.reste);
  }
  // The amount equals what Lucas still owes for 2026-04, yet the case is filed under the current
  // month, as the next check shows.
  EXPECT_DOUBLE_EQ(scalar<double>("SELECT amount_due FROM arrears_case"), 358.75);
  EXPECT_EQ(scalar<std::string>("SELECT mois FROM arrears_case"), "2026-06");
  // Month i paid on today - (2i + 5) days.
  EXPECT_EQ(rent("Camille Demo", "2026-04").paiement_date, "2026-06-06");
  // Month 7 is paid 2 x 7 + 5 = 19 days before 15 June, which crosses into May; month 2 above is 9
  // days before and stays in June.
  EXPECT_EQ(rent("Camille Demo", "2025-11").paiement_date, "2026-05-27");
}

// Every demo month is as the rent entry would leave it: what was received is
// the tenant's and the CAF's shares, the remainder what is due less that, the
// balance the opening one plus every remainder so far; the ledger run again
// over the months changes nothing.
TEST_F(DemoDataTest, EveryMonthHoldsTheLedgersInvariants) {
  seed_at("2026-06-15");
  // The ascending month order is needed by the running balance below, and "YYYY-MM" texts sort by
  // time. COALESCE turns a month without expense lines into 0, where SUM alone would give NULL.
  const auto months = db().query_all<LedgerMonth>(R"sql(
    SELECT l.locataire_id, l.mois, t.encours_initial, l.loyer_du, l.charges_du,
           (SELECT COALESCE(SUM(d.montant), 0) FROM depense d WHERE d.locataire_id = l.locataire_id
               AND d.mois = l.mois) AS depenses,
           l.montant_locataire, l.montant_caf, l.total_depenses, l.total_du, l.total_percu, l.reste_a_charge,
           l.encours_cumule
      FROM loyer_mensuel l JOIN locataire t ON t.id = l.locataire_id
     ORDER BY l.locataire_id, l.mois)sql");
  ASSERT_TRUE(months.has_value()) << months.error();
  // Stops here if months are missing, since the loop below would pass on an empty list.
  ASSERT_EQ(months->size(), 32u);
  // Amounts are compared as whole cents, 358.75 becoming 35875, so adding up eight months cannot
  // drift by a rounding error of the doubles.
  const auto cents = [](double euros) { return std::llround(euros * 100); };
  std::map<std::int64_t, std::int64_t> balance;
  for (const auto& m : *months) {
    SCOPED_TRACE(std::to_string(m.locataire_id) + " " + m.mois);
    // `try_emplace` stores the opening balance on a tenant's first month and returns the existing
    // entry on later ones. Being a reference, `running` carries the sum from month to month within
    // `balance`.
    auto& running = balance.try_emplace(m.locataire_id, cents(m.encours_initial)).first->second;
    EXPECT_EQ(cents(m.total_depenses), cents(m.depenses));
    EXPECT_EQ(cents(m.total_du), cents(m.loyer_du) + cents(m.charges_du) + cents(m.depenses));
    EXPECT_EQ(cents(m.total_percu), cents(m.montant_locataire) + cents(m.montant_caf));
    EXPECT_EQ(cents(m.reste_a_charge), cents(m.total_du) - cents(m.total_percu));
    // The remainder goes in before the comparison, because the stored balance includes its own
    // month.
    running += cents(m.reste_a_charge);
    EXPECT_EQ(cents(m.encours_cumule), running);
  }
  // The baseline is read after the invariants hold, so the next comparison shows what the ledger
  // run alone changes.
  const auto before = table_rows(db());
  ASSERT_TRUE(before.has_value());
  // As text, "0000" sorts before each month of the data set, so no month lies below this bound.
  // The keys of `balance` serve as the list of tenants.
  for (const auto& [locataire_id, ignored] : balance) ASSERT_TRUE(recompute_month_totals(db(), locataire_id, "0000"));
  EXPECT_EQ(table_rows(db())->at("loyer_mensuel"), before->at("loyer_mensuel"));

  // Lucas's current month received nothing: a transfer of its due settles it.
  const auto lucas = scalar<std::int64_t>("SELECT id FROM locataire WHERE nom = 'Lucas Demo'");
  // The amount uses a decimal comma and equals the 1025 due for June, a month in which Lucas has
  // paid nothing. The import has to come first, since its id tells the matching which transactions
  // to take.
  const Json imported = ok("import_bank_csv", {{"accountLabel", "Compte courant"},
                                               {"csvContent",
                                                "date;libellé;référence;montant\n"
                                                "2026-06-12;VIR LOYER JUIN LUCAS DEMO;R1;1025,00\n"}});
  ok("auto_match_bank_transactions", {{"importId", imported["import_id"]}});
  const auto june = db().query_one<RentRow>(
      "SELECT total_du, total_percu, reste_a_charge, encours_cumule, paiement_date FROM loyer_mensuel "
      "WHERE locataire_id = ?1 AND mois = '2026-06'",
      lucas);
  ASSERT_TRUE(june.has_value()) << june.error();
  EXPECT_DOUBLE_EQ(june->total_percu, 1025.00);
  EXPECT_DOUBLE_EQ(june->reste_a_charge, 0);
  // The month takes the date of the bank transaction as its payment date, not the day of the
  // import.
  EXPECT_EQ(june->paiement_date, "2026-06-12");
}

TEST_F(DemoDataTest, EightConsecutiveMonthsEndingWithTheCurrentOneOnMonthEnds) {
  struct Case {
    std::string today;
    std::vector<std::string> months;
  };
  // Month ends are where stepping back by months goes wrong: one month before 2026-03-31 is 31
  // February, which SQLite's date modifier carries over to 3 March. March would then appear twice
  // and February be lost. The January case also crosses the year.
  const std::vector<Case> cases = {
      {"2026-01-31", {"2026-01", "2025-12", "2025-11", "2025-10", "2025-09", "2025-08", "2025-07", "2025-06"}},
      {"2026-03-31", {"2026-03", "2026-02", "2026-01", "2025-12", "2025-11", "2025-10", "2025-09", "2025-08"}},
      {"2026-12-31", {"2026-12", "2026-11", "2026-10", "2026-09", "2026-08", "2026-07", "2026-06", "2026-05"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.today);
    // A fresh owner per case keeps the seeding a full one; a second run for the same owner would
    // report a completion instead.
    const auto id = add_owner("Bailleur " + c.today);
    EXPECT_EQ(seed_at(c.today, id), kDemoSeededText);
    for (const auto& tenant : {"Camille Demo", "Lucas Demo", "Sarah Demo", "Hugo Demo"}) {
      // The three data sets stay in the database together and share their tenant names, so the
      // query must filter by owner as well.
      const auto rows = db().query_all<std::string>(
          "SELECT l.mois FROM loyer_mensuel l JOIN locataire t ON t.id = l.locataire_id "
          "WHERE t.nom = ?1 AND t.owner_id = ?2 ORDER BY l.mois DESC",
          std::string(tenant), id);
      ASSERT_TRUE(rows.has_value());
      EXPECT_EQ(*rows, c.months) << tenant;
    }
  }
}

TEST_F(DemoDataTest, ReceiptsWorksAndDatesFollowTheirMonths) {
  // Month 0 is 2026-03 and month 7 is 2025-08 for the whole test.
  seed_at("2026-03-31");
  // Months 0 and 1 unpaid without receipt; month 2 sent (3); months 3 to 7 archived (4).
  EXPECT_EQ(count("quittance WHERE mois IN ('2026-03', '2026-02')"), 0);
  // Four tenants times two months gives 8. The means of payment is empty along with the date, so
  // an unpaid month shows no trace of a payment.
  EXPECT_EQ(count("loyer_mensuel WHERE mois IN ('2026-03', '2026-02') AND paiement_date IS NULL "
                  "AND paiement_moyen IS NULL AND total_percu = 0"),
            8);
  EXPECT_EQ(count("quittance WHERE mois = '2026-01' AND etat_id = 3"), 4);
  // Five months, 2025-12 to 2025-08, times four tenants gives 20; with the 4 sent ones this makes
  // the 24 receipts.
  EXPECT_EQ(count("quittance WHERE etat_id = 4"), 20);
  EXPECT_EQ(count("quittance WHERE date_archivage IS NOT NULL"), 24);
  // The receipt is generated five days before the seeding day, at the time taken from the clock.
  // By the payment rule, month 2 is paid nine days before that day, so the receipt follows the
  // payment.
  EXPECT_EQ(scalar<std::string>("SELECT date_gen FROM quittance q JOIN locataire t ON t.id = q.locataire_id "
                                "WHERE t.nom = 'Camille Demo' AND q.mois = '2026-01'"),
            "2026-03-26 10:00:00");
  // Months 3 and 6 carry the expense, one line for each of the four tenants.
  EXPECT_EQ(count("depense WHERE mois IN ('2025-12', '2025-09') AND montant = 45"), 8);

  // `fin_reelle` stays empty unless the work is finished; the one finished work ended two days
  // before the seeding day.
  struct Work {
    std::string titre, statut;
    std::optional<std::string> fin_reelle;
  };
  for (const auto& w : std::vector<Work>{{"Remise aux normes electriques Demo", "en_cours", std::nullopt},
                                         {"Rafraichissement peinture Demo", "planifie", std::nullopt},
                                         {"Reprise plomberie lot B23 Demo", "en_cours", std::nullopt},
                                         {"Securisation porte paliere Demo", "termine", "2026-03-29"}}) {
    SCOPED_TRACE(w.titre);
    // The titles are literals of this test and contain no quote, which is why they can be joined
    // into the SQL text.
    EXPECT_EQ(scalar<std::string>("SELECT statut FROM travaux WHERE titre = '" + w.titre + "'"), w.statut);
    // Reading an optional lets a NULL end date compare equal to `std::nullopt`.
    EXPECT_EQ(scalar<std::optional<std::string>>("SELECT date_fin_reelle FROM travaux WHERE titre = '" + w.titre + "'"),
              w.fin_reelle);
  }
  // A month added to the 31st runs over as SQLite's modifiers do.
  EXPECT_EQ(scalar<std::string>("SELECT date_revision_anniversaire FROM bail LIMIT 1"), "2026-05-31");
  // Two days after the seeding day, which here falls in the next month.
  EXPECT_EQ(scalar<std::string>("SELECT due_date FROM calendar_event WHERE event_type = 'relance'"), "2026-04-02");
  EXPECT_EQ(scalar<std::string>("SELECT title FROM calendar_event WHERE event_type = 'relance'"),
            "Relance impaye Lucas Demo");
  // The three matches point at months the check above found without any payment, so a seeded match
  // stands beside an unpaid rent and does not settle it.
  EXPECT_EQ(count("payment_match WHERE loyer_id IN (SELECT id FROM loyer_mensuel WHERE mois = '2026-03')"), 3);
}

TEST_F(DemoDataTest, KnownIrlQuartersAndAnotherOwnersCategoryAreReused) {
  // Must exist before the seeding. The data set wants the first two quarters of 2026 for this day,
  // finds the first one here, and adds the second.
  sql("INSERT INTO irl_index (year, quarter, value, source) VALUES (2026, 1, 140.5, 'insee')");
  const auto first = owner();
  seed_at("2026-06-15");
  EXPECT_EQ(count("irl_index"), 2);
  // The value and source already there win over the demo ones, so the total stays at 2 and not 3.
  EXPECT_DOUBLE_EQ(scalar<double>("SELECT value FROM irl_index WHERE year = 2026 AND quarter = 1"), 140.5);
  EXPECT_EQ(scalar<std::string>("SELECT source FROM irl_index WHERE year = 2026 AND quarter = 1"), "insee");
  EXPECT_EQ(scalar<std::string>("SELECT source FROM irl_index WHERE year = 2026 AND quarter = 2"), "demo_seed");

  const auto second = add_owner("SCI Voisine");
  seed_at("2026-06-15", second);
  // The category is shared between owners: the second seeding adds its two expenses under the
  // existing row, hence 4 expenses below for one category.
  EXPECT_EQ(count("charge_category"), 1);
  EXPECT_EQ(count("charge_expense WHERE category_id = (SELECT id FROM charge_category WHERE code = 'DEMO_ENTRETIEN')"),
            4);
  EXPECT_EQ(count("irl_index"), 2);
  // Guards the test itself: had both ids been the same, the second seeding would have been a
  // completion and shown nothing about sharing.
  EXPECT_NE(first, second);
}

TEST_F(DemoDataTest, SecondRunOnlyCompletesTheBuildingsAndLots) {
  owner();
  ok("seed_demo_data");
  // A user tenant whose name merely holds "demo" does not count.
  const auto before = snapshot();
  EXPECT_EQ(ok("seed_demo_data").get<std::string>(), kDemoCompletedText);
  // A completion with nothing missing writes nothing at all, so it can be repeated freely.
  EXPECT_EQ(snapshot(), before);

  // A missing lot comes back; a lot that exists keeps its values and takes the owner.
  sql("DELETE FROM lot WHERE reference_code = 'A13'");
  // The two changes go in opposite directions: the target rent is a user's value and is kept,
  // while the empty owner is filled in again.
  sql("UPDATE lot SET loyer_cible = 999, owner_id = NULL WHERE reference_code = 'B21'");
  EXPECT_EQ(ok("seed_demo_data").get<std::string>(), kDemoCompletedText);
  // Five remaining lots plus A13 make 6, so B21 was updated in place and not written a second
  // time.
  EXPECT_EQ(count("lot"), 6);
  EXPECT_DOUBLE_EQ(scalar<double>("SELECT loyer_cible FROM lot WHERE reference_code = 'B21'"), 999);
  EXPECT_EQ(scalar<std::int64_t>("SELECT owner_id FROM lot WHERE reference_code = 'B21'"), owner());
  // Tenants and rent months stay as they were; a completion that also seeded these would show 8
  // and 64.
  EXPECT_EQ(count("locataire"), 4);
  EXPECT_EQ(count("loyer_mensuel"), 32);
}

TEST_F(DemoDataTest, RenamedBuildingAGetsANewOneWithItsThreeLots) {
  const auto me = owner();
  ok("seed_demo_data");
  // The seeding recognises a building by its name, so after the renaming it finds no building A
  // and writes a new one.
  sql("UPDATE immeuble SET nom = 'Residence des Lilas' WHERE nom = 'Demo Residence Paix'");
  EXPECT_EQ(ok("seed_demo_data").get<std::string>(), kDemoCompletedText);
  EXPECT_EQ(count("immeuble"), 3);
  const auto rows = db().query_all<std::string>(
      "SELECT l.reference_code FROM lot l JOIN immeuble i ON i.id = l.immeuble_id "
      "WHERE i.nom = 'Demo Residence Paix' AND l.owner_id = ?1 ORDER BY l.reference_code",
      me);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(*rows, (std::vector<std::string>{"A11", "A12", "A13"}));
  // The renamed building keeps its three lots and the new one gets three of its own: 6 + 3 = 9.
  EXPECT_EQ(count("lot"), 9);
  // The new rows belong to the data set: its removal takes them too.
  EXPECT_EQ(ok("clean_demo_data").get<std::string>(), kDemoRemovedText);
  // The renamed building goes as well, although it no longer has a demo name: the removal follows
  // what was written, not what it is called.
  EXPECT_EQ(count("immeuble"), 0);
  EXPECT_EQ(count("lot"), 0);
}

TEST_F(DemoDataTest, UserTenantsNamedDemoNeitherBlockNorGo) {
  const auto me = owner();
  const auto building = add_building("Les Tilleuls", me);
  const auto lot = add_lot(building, "T1", me);
  // The name ends in " Demo" just like those of the data set, and the rents and receipts below
  // hang on it, so a removal going by name would take rows from three tables. The second tenant
  // merely contains the letters.
  const auto jean =
      insert("INSERT INTO locataire (nom, lot_id, loyer, owner_id) VALUES ('Jean Demo', ?1, 700, ?2)", lot, me);
  insert("INSERT INTO locataire (nom, loyer, owner_id) VALUES ('Desdemona', 500, ?1)", me);
  for (const auto* mois : {"2026-01", "2026-02"}) {
    insert(
        "INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, total_du, owner_id) "
        "VALUES (?1, ?2, 700, 700, ?3)",
        jean, std::string(mois), me);
    insert("INSERT INTO quittance (locataire_id, mois, etat_id, owner_id) VALUES (?1, ?2, 1, ?3)", jean,
           std::string(mois), me);
  }
  // Saved before the snapshot, so the removal has to leave the onboarding state as it was too.
  ok("save_onboarding_state", {{"currentStep", "lot"}, {"completedSteps", 3}, {"status", "in_progress"}});
  const auto before = snapshot();

  EXPECT_EQ(ok("seed_demo_data").get<std::string>(), kDemoSeededText);
  // Two user tenants plus the four of the data set: the similar names did not turn the full seed
  // into a completion.
  EXPECT_EQ(count("locataire"), 6);
  EXPECT_EQ(ok("clean_demo_data").get<std::string>(), kDemoRemovedText);
  EXPECT_EQ(snapshot(), before);
  // With nothing left to remove, a second removal succeeds and changes nothing.
  EXPECT_EQ(ok("clean_demo_data").get<std::string>(), kDemoRemovedText);
  EXPECT_EQ(snapshot(), before);
  // And the data set can be written again in full.
  EXPECT_EQ(ok("seed_demo_data").get<std::string>(), kDemoSeededText);
}

TEST_F(DemoDataTest, AFailingInsertHalfWayLeavesEveryTableUnchanged) {
  owner();
  const auto before = snapshot();
  // The trigger lets two works through and aborts the third of four, at a point where other tables
  // may already have been filled. RAISE(ABORT) undoes the failing statement alone, so the earlier
  // inserts disappear through the seeding's own rollback.
  sql("CREATE TRIGGER fail_third_work BEFORE INSERT ON travaux WHEN (SELECT COUNT(*) FROM travaux) >= 2 "
      "BEGIN SELECT RAISE(ABORT, 'panne simulee'); END");
  // A second baseline with the trigger in place, so the comparison holds whether or not a snapshot
  // records the schema.
  const auto with_trigger = snapshot();
  EXPECT_NE(err("seed_demo_data").find("panne simulee"), std::string::npos);
  EXPECT_EQ(snapshot(), with_trigger);
  sql("DROP TRIGGER fail_third_work");
  EXPECT_EQ(snapshot(), before);
  // Nothing was left behind, so the next run is a full one.
  EXPECT_EQ(ok("seed_demo_data").get<std::string>(), kDemoSeededText);
  EXPECT_EQ(count("travaux"), 4);
}

TEST_F(DemoDataTest, RemovalTakesSoftDeletedRowsAndNoOtherAuditEntry) {
  owner();
  ok("seed_demo_data");
  const auto hugo = scalar<std::int64_t>("SELECT id FROM locataire WHERE nom = 'Hugo Demo'");
  // This deletion puts the tenant in the trash, which the next assertion confirms, so the removal
  // meets a demo row that is no longer in its ordinary state.
  ok("delete_locataire", {{"id", hugo}});
  ASSERT_EQ(count("trash_entry WHERE entity_type = 'locataire'"), 1);
  const auto audit_before = count("audit_log WHERE details NOT LIKE 'demo_seed%'");
  // Without at least one entry of another origin, the later equality would have nothing to
  // protect.
  ASSERT_GT(audit_before, 0);

  EXPECT_EQ(ok("clean_demo_data").get<std::string>(), kDemoRemovedText);
  EXPECT_EQ(count("locataire"), 0);
  EXPECT_EQ(count("trash_entry"), 0);
  EXPECT_EQ(count("audit_log WHERE details LIKE 'demo_seed%'"), 0);
  // Audit entries about actions on the demo data stay, even when the tenant they concern is gone;
  // the seeding's own entries go.
  EXPECT_EQ(count("audit_log WHERE details NOT LIKE 'demo_seed%'"), audit_before);
  EXPECT_EQ(count("demo_seed_row"), 0);
}

TEST_F(DemoDataTest, RemovalLeavesAnotherOwnersDataSetWhole) {
  const auto first = owner();
  const auto second = add_owner("SCI Voisine");
  // Taken after the second owner exists, since this is the state that the very last removal must
  // reach again.
  const auto empty = snapshot();
  seed_at("2026-06-15", first);
  const auto only_first = snapshot();
  seed_at("2026-06-15", second);

  // The second owner's removal brings back the first owner's data set exactly.
  EXPECT_EQ(clean(second), kDemoRemovedText);
  EXPECT_EQ(snapshot(), only_first);

  // The other way round: the shared category and IRL values stay with the second owner's set.
  seed_at("2026-06-15", second);
  // Now the owner whose seeding wrote the shared rows goes first. Having written them is not
  // enough to take them while another data set still uses them.
  EXPECT_EQ(clean(first), kDemoRemovedText);
  EXPECT_EQ(count("charge_category"), 1);
  EXPECT_EQ(count("irl_index WHERE source = 'demo_seed'"), 2);
  // The second owner's expenses keep their category, so the shared row was neither deleted nor
  // unlinked.
  EXPECT_EQ(count("charge_expense WHERE category_id IS NOT NULL"), 2);
  EXPECT_EQ(count("locataire WHERE owner_id = " + std::to_string(second)), 4);
  EXPECT_EQ(count("bank_txn"), 5);
  EXPECT_EQ(count("payment_match"), 3);
  EXPECT_EQ(count("audit_log WHERE owner_id = " + std::to_string(second)), 5);
  // With no other data set left, the last removal takes the shared rows too, and the database is
  // back at `empty`.
  EXPECT_EQ(clean(second), kDemoRemovedText);
  EXPECT_EQ(snapshot(), empty);
}

TEST_F(DemoDataTest, UserRowsOnDemoBuildingsOrLotsBlockTheRemoval) {
  const auto me = owner();
  ok("seed_demo_data");
  const auto paix = scalar<std::int64_t>("SELECT id FROM immeuble WHERE nom = 'Demo Residence Paix'");
  const auto a13 = scalar<std::int64_t>("SELECT id FROM lot WHERE reference_code = 'A13'");
  // `want` is the fragment handed to `blocked`, and `undo_sql` takes back the single row, so each
  // refusal is caused by its own case.
  struct Case {
    std::string what, insert_sql, undo_sql, want;
  };
  // The cases cover different kinds of link: a building, a lot, a category, a lease with its
  // tenant, and a bank transaction referred to by its hash rather than its id. The expense under
  // the category names no building, so the category alone can hold it. For the rent revision,
  // which points at both lease and tenant, the refusal names the tenant.
  const std::vector<Case> cases = {
      {"lot",
       "INSERT INTO lot (immeuble_id, reference_code, owner_id) VALUES (" + std::to_string(paix) + ", 'X1', " +
           std::to_string(me) + ")",
       "DELETE FROM lot WHERE reference_code = 'X1'", "(lot) dépendent de l'immeuble démo « Demo Residence Paix »"},
      {"locataire",
       "INSERT INTO locataire (nom, lot_id, owner_id) VALUES ('Martin', " + std::to_string(a13) + ", " +
           std::to_string(me) + ")",
       "DELETE FROM locataire WHERE nom = 'Martin'", "(locataire) dépendent du lot démo « A13 »"},
      {"travaux",
       "INSERT INTO travaux (immeuble_id, titre, owner_id) VALUES (" + std::to_string(paix) + ", 'Toiture', " +
           std::to_string(me) + ")",
       "DELETE FROM travaux WHERE titre = 'Toiture'", "(travaux) dépendent de l'immeuble démo « Demo Residence Paix »"},
      {"charge_expense",
       "INSERT INTO charge_expense (building_id, supplier_name, invoice_date, amount) VALUES (" + std::to_string(paix) +
           ", 'EDF', '2026-01-10', 120)",
       "DELETE FROM charge_expense WHERE supplier_name = 'EDF'",
       "(facture de charges) dépendent de l'immeuble démo « Demo Residence Paix »"},
      // Filed under the data set's category: it would lose its category.
      {"charge_expense under the demo category",
       "INSERT INTO charge_expense (category_id, supplier_name, invoice_date, amount) VALUES ((SELECT id FROM "
       "charge_category WHERE code = 'DEMO_ENTRETIEN'), 'Veolia', '2026-01-12', 45)",
       "DELETE FROM charge_expense WHERE supplier_name = 'Veolia'",
       "(facture de charges) dépendent de la catégorie de charges démo « DEMO_ENTRETIEN »"},
      // A lease of the user's own on a demo tenant, and a charge invoice made from a demo transaction.
      {"rent revision",
       "INSERT INTO rent_revision_event (bail_id, locataire_id, old_rent, new_rent, irl_old, irl_new, effective_date) "
       "SELECT b.id, b.locataire_id, 1040, 1061.5, 145.2, 148.2, '2026-07-01' FROM bail b "
       "JOIN locataire l ON l.id = b.locataire_id WHERE l.nom = 'Sarah Demo'",
       "DELETE FROM rent_revision_event WHERE new_rent = 1061.5",
       "(révision de loyer) dépendent du locataire démo « Sarah Demo »"},
      {"invoice from a demo transaction",
       "INSERT INTO charge_expense (supplier_name, invoice_date, amount, bank_txn_hash) VALUES ('Assureur', "
       "'2026-01-15', 980, (SELECT txn_hash FROM bank_txn WHERE reference = 'DEMO-ASSURANCE'))",
       "DELETE FROM charge_expense WHERE supplier_name = 'Assureur'",
       "(facture de charges) dépendent de la transaction démo « ASSURANCE IMMEUBLE DEMO »"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sql(c.insert_sql);
    // Taken after the user's row is in, because the refusal must leave that row in place as well
    // as the data set.
    const auto before = snapshot();
    EXPECT_EQ(err("clean_demo_data"), blocked(c.want));
    EXPECT_EQ(snapshot(), before);
    sql(c.undo_sql);
  }
  // Once the last row is undone the removal passes, which shows that the inserted rows were the
  // sole obstacle.
  EXPECT_EQ(ok("clean_demo_data").get<std::string>(), kDemoRemovedText);
  EXPECT_EQ(count("immeuble"), 0);
}

TEST_F(DemoDataTest, ARowDeletedByTheUserLeavesTheRegistrySoItsIdIsNeverTaken) {
  const auto me = owner();
  ok("seed_demo_data");
  // The highest id is chosen on purpose: SQLite gives a new row the highest id plus one in a table
  // without AUTOINCREMENT, so deleting the last row frees its number.
  const auto last = scalar<std::int64_t>("SELECT MAX(id) FROM artisan");
  sql("DELETE FROM artisan WHERE id = ?1", last);
  // The next contractor of the user takes the same id.
  EXPECT_EQ(insert("INSERT INTO artisan (nom, owner_id) VALUES ('Menuiserie Durand', ?1)", me), last);
  EXPECT_EQ(ok("clean_demo_data").get<std::string>(), kDemoRemovedText);
  // An entry left in the registry under that id would have made the removal delete the user's
  // contractor instead.
  EXPECT_EQ(count("artisan"), 1);
  EXPECT_EQ(scalar<std::string>("SELECT nom FROM artisan"), "Menuiserie Durand");
}

// A line replaced through INSERT OR REPLACE is deleted: its id leaves the
// registry, and a user's line given that id later stays.
TEST_F(DemoDataTest, ADemoLineReplacedLeavesTheRegistrySoItsIdIsNeverTaken) {
  const auto me = owner();
  ok("seed_demo_data");
  auto line = db().query_one<DepenseLine>("SELECT id, locataire_id, mois, label FROM depense ORDER BY id LIMIT 1");
  ASSERT_TRUE(line.has_value()) << line.error();
  // Confirms the starting point: the line is registered now, so its absence further down is caused
  // by the replacement.
  ASSERT_EQ(count("demo_seed_row WHERE table_name = 'depense' AND row_id = " + std::to_string(line->id)), 1);
  // Same tenant, month and label but no id, and 60 instead of 45: the command replaces the
  // existing line, and the new row gets another id, as the next check shows.
  ok("upsert_depense",
     {{"form", {{"locataire_id", line->locataire_id}, {"mois", line->mois}, {"label", line->label}, {"montant", 60}}}});
  EXPECT_EQ(count("depense WHERE id = " + std::to_string(line->id)), 0);
  EXPECT_EQ(count("demo_seed_row WHERE table_name = 'depense' AND row_id = " + std::to_string(line->id)), 0);
  // The line written again is the user's: it holds its tenant until the user deletes it.
  const auto tenant = scalar<std::string>("SELECT nom FROM locataire WHERE id = " + std::to_string(line->locataire_id));
  const auto before = snapshot();
  // Although it looks like the demo line, the new row is unregistered and so counts as the user's,
  // and it holds the demo tenant.
  EXPECT_EQ(err("clean_demo_data"), blocked("(dépense) dépendent du locataire démo « " + tenant + " »"));
  EXPECT_EQ(snapshot(), before);
  // No demo line costs 60, so the amount is enough to find the new row.
  const auto again = scalar<std::int64_t>("SELECT id FROM depense WHERE montant = 60");
  ok("delete_depense", {{"id", again}, {"locataireId", line->locataire_id}, {"mois", line->mois}});

  const auto mine = insert("INSERT INTO locataire (nom, loyer, owner_id) VALUES ('Durand', 500, ?1)", me);
  // The freed id is given explicitly, to a line of the user's own tenant, so the removal meets the
  // very number that was once registered.
  sql("INSERT INTO depense (id, locataire_id, mois, label, montant) VALUES (?1, ?2, '2025-01', 'Serrure', 30)",
      line->id, mine);
  EXPECT_EQ(ok("clean_demo_data").get<std::string>(), kDemoRemovedText);
  EXPECT_EQ(count("depense"), 1);
  // Checks the tenant as well as the count, since a surviving demo line would also give a count of
  // one.
  EXPECT_EQ(scalar<std::int64_t>("SELECT locataire_id FROM depense WHERE id = " + std::to_string(line->id)), mine);
}

// Every file under the documents folder, for the refusals that must leave the disk as it was.
std::vector<std::string> files_under(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  // Before the first document is stored the folder may not exist, and the directory iterator would
  // throw; a missing folder counts as having no files.
  if (!std::filesystem::exists(folder)) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Folders are left out, so an empty folder remaining after a deletion is not reported as a
    // difference.
    if (entry.is_regular_file()) out.push_back(entry.path().string());
  }
  // Directory iteration has no fixed order, so two lists of the same files are comparable only
  // when sorted.
  std::sort(out.begin(), out.end());
  return out;
}

// The user's rows on the data set, each written as the pages write it: each
// refusal names what holds it and changes nothing, files included. An IRL
// value the user entered for a quarter of the data set stays after the
// removal; the arrears cases and reminders derived from its tenants go with it.
TEST_F(DemoDataTest, UserRowsOnTheDataSetHoldItAndNothingOfTheUsersGoes) {
  owner();
  // Kept for the final check, where the state must differ from this one because rows of the user
  // remain.
  const auto empty = snapshot();
  seed_at("2026-06-15");
  const auto camille = scalar<std::int64_t>("SELECT id FROM locataire WHERE nom = 'Camille Demo'");
  const auto work = scalar<std::int64_t>("SELECT id FROM travaux WHERE titre = 'Remise aux normes electriques Demo'");
  const auto contractor = scalar<std::int64_t>("SELECT id FROM artisan WHERE nom = 'Elec Demo Services'");
  const auto a11 = scalar<std::int64_t>("SELECT id FROM lot WHERE reference_code = 'A11'");
  const auto source = dir / "incoming" / "devis.pdf";
  std::filesystem::create_directories(source.parent_path());
  // The temporary stream closes at the end of this statement, so the content is on disk before a
  // command reads the file.
  std::ofstream(source) << "%PDF devis";
  // The two document commands differ in the name of the id field alone, so the key is a parameter
  // and the rest of the arguments is shared.
  const auto document_args = [&](const char* key, std::int64_t id) {
    return Json{{key, id},
                {"documentType", "devis"},
                {"sourceFilePath", source.string()},
                {"originalFilename", nullptr},
                {"expirationDate", nullptr},
                {"comment", nullptr}};
  };

  // The steps are functions and not SQL texts, since they call commands and look up ids that exist
  // only once `add` has run. They capture the test's locals by reference and are used while those
  // are alive.
  struct Case {
    std::string what;
    std::function<void()> add;
    std::string want;
    std::function<void()> undo;
  };
  const std::vector<Case> cases = {
      {"a rent month",
       [&] {
         // January 2025 lies before the eight demo months, which start at 2025-11, so this creates
         // a month and does not overwrite one.
         ok("upsert_loyer", {{"form",
                              {{"locataire_id", camille},
                               {"mois", "2025-01"},
                               {"montant_locataire", 1260},
                               {"montant_caf", 0},
                               {"paiement_date", "2025-01-05"},
                               {"paiement_moyen", "virement"},
                               {"commentaire", nullptr}}}});
       },
       "(mois de loyer) dépendent du locataire démo « Camille Demo »",
       [&] { sql("DELETE FROM loyer_mensuel WHERE locataire_id = ?1 AND mois = '2025-01'", camille); }},
      {"an expense line",
       [&] {
         // The null id asks for a new line, in a month that belongs to the data set.
         ok("upsert_depense", {{"form",
                                {{"id", nullptr},
                                 {"locataire_id", camille},
                                 {"mois", "2026-06"},
                                 {"label", "Serrurier"},
                                 {"montant", 80}}}});
       },
       "(dépense) dépendent du locataire démo « Camille Demo »",
       [&] {
         ok("delete_depense", {{"id", scalar<std::int64_t>("SELECT id FROM depense WHERE label = 'Serrurier'")},
                               {"locataireId", camille},
                               {"mois", "2026-06"}});
       }},
      {"a work document", [&] { ok("add_work_document", document_args("workId", work)); },
       "(document de travaux) dépendent des travaux démo « Remise aux normes electriques Demo »",
       [&] {
         // Demo documents have paths under /demo/, so the remaining one is the document this case
         // has just added.
         ok("delete_work_document",
            {{"id", scalar<std::int64_t>("SELECT MAX(id) FROM work_documents WHERE file_path NOT LIKE '/demo/%'")}});
       }},
      {"a contractor document", [&] { ok("add_contractor_document", document_args("contractorId", contractor)); },
       "(document d'artisan) dépendent de l'artisan démo « Elec Demo Services »",
       [&] {
         ok("delete_contractor_document",
            {{"id",
              scalar<std::int64_t>("SELECT MAX(id) FROM contractor_documents WHERE file_path NOT LIKE '/demo/%'")}});
       }},
      {"a statement imported under the demo account",
       [&] {
         // The label is that of the demo account, which attaches the user's statement to it; a
         // statement under any other label would hold nothing.
         ok("import_bank_csv", {{"accountLabel", "Compte principal Demo"},
                                {"csvContent", "date;libellé;référence;montant\n2026-06-02;VIR LOYER;R1;1260\n"}});
       },
       "(import de relevé) dépendent du compte bancaire démo « Compte principal Demo »",
       [&] { sql("DELETE FROM bank_statement_import WHERE file_name NOT LIKE 'demo_%'"); }},
      {"a contract document on a demo lot",
       [&] {
         ok("add_contract_document", {{"entityType", "lot"},
                                      {"entityId", a11},
                                      {"docType", "bail"},
                                      {"title", "Bail commercial"},
                                      {"sourceFilePath", source.string()},
                                      {"expirationDate", nullptr},
                                      {"comment", nullptr}});
       },
       "(document contractuel) dépendent du lot démo « A11 »",
       [&] {
         // The file goes before the row, because its path is read from that row.
         std::filesystem::remove(
             scalar<std::string>("SELECT file_path FROM contract_document WHERE title = 'Bail commercial'"));
         sql("DELETE FROM contract_document WHERE title = 'Bail commercial'");
       }},
      {"a match of the user's own transaction with a demo month",
       [&] {
         // This statement goes under an account of the user's own, so the transaction itself does
         // not depend on the data set; the match inserted next does.
         ok("import_bank_csv", {{"accountLabel", "Compte courant"},
                                {"csvContent", "date;libellé;référence;montant\n2026-06-03;VIR CAMILLE;R2;1400\n"}});
         sql("INSERT INTO payment_match (bank_txn_id, loyer_id, score, status) VALUES "
             "((SELECT id FROM bank_txn WHERE label = 'VIR CAMILLE'), "
             "(SELECT id FROM loyer_mensuel WHERE locataire_id = ?1 AND mois = '2026-06'), 90, 'suggested')",
             camille);
       },
       "(rapprochement bancaire) dépendent du mois de loyer démo 2026-06 de « Camille Demo »",
       [&] {
         // Takes back the match alone. The transaction stays and is among the user's rows that
         // must outlive the removal.
         sql("DELETE FROM payment_match WHERE bank_txn_id = (SELECT id FROM bank_txn WHERE label = 'VIR CAMILLE')");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.add();
    const auto before = snapshot();
    // The list is taken after `add`, so a file stored by the case counts among those the refusal
    // must leave in place.
    const auto files = files_under(documents);
    EXPECT_EQ(err("clean_demo_data"), blocked(c.want));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(files_under(documents), files);
    c.undo();
  }

  // The user enters the first quarter's index again; the arrears are synchronised and prepared.
  ok("upsert_irl_index", {{"year", 2026}, {"quarter", 1}, {"value", 150.5}, {"source", nullptr}});
  ok("sync_arrears_from_loyers");
  ok("generate_due_reminders");
  // The seed writes one case, so more than one means that the synchronisation derived further
  // cases, unknown to the seeding, which have to go with their tenants.
  ASSERT_GT(count("arrears_case"), 1);
  ok("import_bank_csv",
     {{"accountLabel", "Compte courant"}, {"csvContent", "date;libellé;référence;montant\n2026-06-04;EDF;R3;-80\n"}});
  // Counted just before the removal, since the cases above have left transactions of their own;
  // demo ones carry a reference starting with DEMO-.
  const auto users_bank = count("bank_txn WHERE reference NOT LIKE 'DEMO-%'");

  EXPECT_EQ(ok("clean_demo_data").get<std::string>(), kDemoRemovedText);
  for (const auto& [table, n] : kFullCounts) {
    SCOPED_TRACE(table);
    // These four tables still hold rows of the user, so zero would be wrong for them; the checks
    // after the loop deal with them.
    if (table == "irl_index" || table == "bank_account" || table == "bank_statement_import" || table == "bank_txn") {
      continue;
    }
    EXPECT_EQ(count(table), 0);
  }
  // The second quarter, still a demo value, is gone; the one the user entered remains.
  EXPECT_EQ(count("irl_index"), 1);
  EXPECT_EQ(scalar<std::string>("SELECT year || ' T' || quarter || ' ' || value || ' ' || source FROM irl_index"),
            "2026 T1 150.5 manual");
  EXPECT_EQ(count("bank_account WHERE label = 'Compte principal Demo'"), 0);
  // Equality covers both directions: no demo transaction is left and none of the user's is lost.
  EXPECT_EQ(count("bank_txn"), users_bank);
  EXPECT_EQ(count("demo_seed_row"), 0);
  EXPECT_NE(snapshot(), empty);
}

// A document row of the data set takes its file when the file is its own
// under the documents folder; a path elsewhere, named alike, stays.
// A removed document takes its own stored file; a row edited to name a file
// elsewhere makes the removal refuse, naming it, until the row is put right.
TEST_F(DemoDataTest, ARemovedDocumentTakesItsOwnFileOnly) {
  owner();
  seed_at("2026-06-15");
  const auto work = scalar<std::int64_t>("SELECT MIN(work_id) FROM work_documents");
  const auto contractor = scalar<std::int64_t>("SELECT MIN(contractor_id) FROM contractor_documents");
  // The path a stored document of this work has: the documents folder, then the table's folder,
  // then one named after the work's id.
  const auto own = documents / "work_documents" / ("work_" + std::to_string(work)) / "20260101000000000_facture.pdf";
  // Has the same folder names and the same kind of file name but sits outside the documents
  // folder, so the ending of a path cannot tell the two files apart; the root has to be looked at.
  const auto elsewhere = dir / "ailleurs" / "contractor_documents" / ("contractor_" + std::to_string(contractor)) /
                         "20260101000000000_kbis.pdf";
  for (const auto& file : {own, elsewhere}) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "%PDF";
  }
  // MIN(id) limits the change to a single row even if the work has several documents.
  sql("UPDATE work_documents SET file_path = ?1 WHERE id = (SELECT MIN(id) FROM work_documents WHERE work_id = ?2)",
      own.string(), work);
  sql("UPDATE contractor_documents SET file_path = ?1 "
      "WHERE id = (SELECT MIN(id) FROM contractor_documents WHERE contractor_id = ?2)",
      elsewhere.string(), contractor);

  const auto before = snapshot();
  // A single row with a foreign path stops the whole removal, and the message names that path so
  // the user can find the row.
  EXPECT_EQ(err("clean_demo_data"), stored_file_refused_text(elsewhere.string()));
  EXPECT_EQ(snapshot(), before);
  // The document with a proper path keeps its file as well, so the refusal comes before any file
  // is deleted.
  EXPECT_TRUE(std::filesystem::exists(own));
  EXPECT_TRUE(std::filesystem::exists(elsewhere));

  // Puts the row back to a /demo/ path, which the removal accepts, as it does for the documents
  // left untouched in this test.
  sql("UPDATE contractor_documents SET file_path = '/demo/artisans/doc.pdf' WHERE file_path = ?1", elsewhere.string());
  EXPECT_EQ(ok("clean_demo_data").get<std::string>(), kDemoRemovedText);
  EXPECT_FALSE(std::filesystem::exists(own));
  // With no row naming it any more, the outside file is still there after a removal that succeeds.
  EXPECT_TRUE(std::filesystem::exists(elsewhere));
  EXPECT_EQ(count("work_documents") + count("contractor_documents"), 0);
}

}  // namespace
}  // namespace fw::test
