/*
 * Checks the cash-flow projection and the investment figures, both by direct calls that return a
 * value or an error and through the commands of the application. The projection tests put rents
 * due and planned works into the fixture's database, build the projection for a fixed day, then
 * compare the returned months with the rows left in cashflow_projection. Returned and stored rows
 * are checked apart because a failed write must not lose the answer, while a failed read must. The
 * investment tests need no database rows: a project's amounts go in, yields and cash flows come
 * out.
 */
#include "commands/cashflow.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/investment.hpp"
#include "support/test_support.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"

namespace fw::test {
namespace {

using namespace std::chrono;

// A fixed day keeps the rents entered for "2026-03" in the projection's first month, whatever day
// the tests run.
constexpr year_month_day kMarch15 = year{2026} / March / 15;

std::vector<std::string> labels_of(const std::vector<CashflowMonth>& rows) {
  std::vector<std::string> labels;
  for (const auto& row : rows) labels.push_back(row.month);
  return labels;
}

class CashflowTest : public AppFixture {
 protected:
  // The CASE has no ELSE, so a tenant who is not deleted gets a NULL deleted_at. The id returned
  // is what due() expects.
  std::int64_t tenant(std::int64_t owner, bool deleted = false) {
    return insert(
        "INSERT INTO locataire (nom, owner_id, deleted_at) VALUES ('T', ?1, CASE WHEN ?2 THEN CURRENT_TIMESTAMP END)",
        owner, deleted);
  }
  // An empty total_du is stored as NULL, a rent line without an amount. The owner is written on
  // the line itself, so a line for another owner's tenant must be given that owner too.
  void due(std::int64_t locataire, const std::string& mois, std::optional<double> total_du, std::int64_t owner = 1) {
    sql("INSERT INTO loyer_mensuel (locataire_id, mois, total_du, owner_id) VALUES (?1, ?2, ?3, ?4)", locataire, mois,
        total_du, owner);
  }
  // A work carries no owner of its own: it belongs to one only through its building, and with no
  // building it belongs to nobody.
  void work(std::optional<std::int64_t> immeuble, double cout_prevu, const std::string& statut) {
    sql("INSERT INTO travaux (immeuble_id, cout_prevu, statut) VALUES (?1, ?2, ?3)", immeuble, cout_prevu, statut);
  }
  // A helper that returns a value cannot use ASSERT, so an error is recorded as a failure and
  // becomes an empty list. Tests of expected errors call build_cashflow_projection_at themselves.
  std::vector<CashflowMonth> build(std::optional<std::int64_t> months, year_month_day today = kMarch15) {
    auto rows = build_cashflow_projection_at(db(), months, today);
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : std::vector<CashflowMonth>{};
  }
  // The stored 'base' rows as "month inflow outflow net".
  std::vector<std::string> stored_rows() {
    // The query does not filter on the scenario. Each line starts with the scenario name, so rows
    // of another scenario show up beside the 'base' ones, in order of insertion.
    auto rows =
        db().query_all_with("SELECT month, inflow, outflow, net, scenario_name FROM cashflow_projection ORDER BY id",
                            [](const Row& row) -> Result<std::string> {
                              FW_TRY_ASSIGN(month, row.get<std::string>(0));
                              FW_TRY_ASSIGN(inflow, row.get<double>(1));
                              FW_TRY_ASSIGN(outflow, row.get<double>(2));
                              FW_TRY_ASSIGN(net, row.get<double>(3));
                              FW_TRY_ASSIGN(scenario, row.get<std::string>(4));
                              return fmt::format("{} {} {} {} {}", scenario, month, inflow, outflow, net);
                            });
    EXPECT_TRUE(rows) << rows.error();
    return rows ? *rows : std::vector<std::string>{};
  }
};

TEST_F(CashflowTest, HorizonIsClampedToOneToTwentyFourMonths) {
  struct Case {
    std::optional<std::int64_t> months;
    std::size_t want;
  };
  for (const auto& c : std::initializer_list<Case>{
           {std::nullopt, 12}, {0, 1}, {-5, 1}, {1, 1}, {6, 6}, {24, 24}, {25, 24}, {100, 24}, {INT64_MIN, 1}}) {
    SCOPED_TRACE(c.months ? std::to_string(*c.months) : "none");
    EXPECT_EQ(build(c.months).size(), c.want);
    // Each call replaces the rows of the one before: after 12 months and then a horizon of 0, the
    // table holds 1 row, not 13.
    EXPECT_EQ(count("cashflow_projection"), static_cast<std::int64_t>(c.want));
  }
  // Through the command: an absent or null horizon is 12 months.
  EXPECT_EQ(ok("build_cashflow_projection").size(), 12u);
  EXPECT_EQ(ok("build_cashflow_projection", {{"months", nullptr}}).size(), 12u);
  EXPECT_EQ(ok("build_cashflow_projection", {{"months", 30}}).size(), 24u);
  // A fraction is refused as an argument, not cut down to 1.
  EXPECT_NE(err("build_cashflow_projection", {{"months", 1.5}}), "");
}

TEST_F(CashflowTest, LabelsAreConsecutiveCalendarMonths) {
  // Starting on the 31st matters: one month after January 31 is a day that does not exist, so the
  // labels have to be counted in months and not in days.
  EXPECT_EQ(labels_of(build(3, year{2026} / January / 31)),
            (std::vector<std::string>{"2026-01", "2026-02", "2026-03"}));
  EXPECT_EQ(labels_of(build(3, year{2026} / January / 1)), (std::vector<std::string>{"2026-01", "2026-02", "2026-03"}));
  EXPECT_EQ(labels_of(build(2, year{2025} / December / 31)), (std::vector<std::string>{"2025-12", "2026-01"}));
  // Twenty-four months cross two year ends: index 5 is 2026-08 plus five months, 2027-01, and
  // index 23 is 2028-07.
  const auto two_years = build(24, year{2026} / August / 31);
  ASSERT_EQ(two_years.size(), 24u);
  EXPECT_EQ(two_years.front().month, "2026-08");
  EXPECT_EQ(two_years[5].month, "2027-01");
  EXPECT_EQ(two_years.back().month, "2028-07");
  // From the command: the current local month first.
  const Json rows = ok("build_cashflow_projection", {{"months", 1}});
  EXPECT_EQ(rows[0]["month"], local_today().substr(0, 7));
  // Comparing the whole text also fixes the order of the fields and the zeros written as 0.0.
  EXPECT_EQ(rows[0].dump(),
            R"({"month":")" + local_today().substr(0, 7) + R"(","inflow":0.0,"outflow":0.0,"net":0.0})");
}

TEST_F(CashflowTest, OwnersRentsOfTheMonthAgainstATwelfthOfUnfinishedWorks) {
  const std::int64_t other = add_owner("SCI Voisine");
  const std::int64_t a = tenant(1);
  const std::int64_t gone = tenant(1, true);
  const std::int64_t neighbour = tenant(other);
  // Of this owner's rents only those of March 2026 count: 700.5 here and 200 from the deleted
  // tenant, 900.5 in all. The NULL amount adds nothing, and the February, April and neighbour's
  // rents stay out.
  due(a, "2026-03", 700.5);
  due(a, "2026-02", 900);
  due(a, "2026-04", 900);
  due(tenant(1), "2026-03", std::nullopt);
  due(gone, "2026-03", 200);
  due(neighbour, "2026-03", 5000, other);
  const std::int64_t building = add_building("Les Tilleuls", 1);
  const std::int64_t deleted_building = add_building("Vendu", 1);
  sql("UPDATE immeuble SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", deleted_building);
  // Works count until they are "termine", even on a deleted building: (800 + 400) / 12 = 100 a
  // month. The finished work, the neighbour's work and the one without a building are left out.
  work(building, 800, "planifie");
  work(deleted_building, 400, "en_cours");
  work(building, 5000, "termine");
  work(add_building("Voisin", other), 1200, "planifie");
  work(std::nullopt, 999, "planifie");

  const auto rows = build(12);
  ASSERT_EQ(rows.size(), 12u);
  // Every month repeats the first month's figures: the 900 already due for April does not change
  // the April row.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.month);
    EXPECT_EQ(row.inflow, 900.5);
    EXPECT_EQ(row.outflow, 100);
    EXPECT_EQ(row.net, 800.5);
  }
  const auto stored = stored_rows();
  ASSERT_EQ(stored.size(), 12u);
  EXPECT_EQ(stored.front(), "base 2026-03 900.5 100 800.5");
  EXPECT_EQ(stored.back(), "base 2027-02 900.5 100 800.5");
}

TEST_F(CashflowTest, FiguresAreUnroundedAndNetMayBeNegative) {
  const std::int64_t building = add_building("B", 1);
  work(building, 100, "planifie");  // 8.416… a month
  work(building, 1, "en_cours");
  const std::int64_t a = tenant(1);
  // A stray fraction of a cent, as older files hold, counts to its cent like every stored amount.
  due(a, "2026-03", 5.005);
  const auto rows = build(2);
  ASSERT_EQ(rows.size(), 2u);
  // 5.005 is taken as 501 cents before anything is added up.
  EXPECT_EQ(rows[0].inflow, 5.01);
  // The exact comparison of doubles is intended: 101 / 12 is 8.41666…, and an outflow rounded to
  // 8.42 would fail here.
  EXPECT_EQ(rows[0].outflow, 101 / 12.0);
  // Worked in cents with a single division: 501 x 12 = 6012, less 10100 of works, gives -4088, and
  // 1200 is 12 months of 100 cents. Subtracting two values already divided could differ in the
  // last bit.
  const double net = (501 * 12 - 10100) / 1200.0;  // -3.40666…
  EXPECT_EQ(rows[0].net, net);
  EXPECT_EQ(stored_rows().front(), fmt::format("base 2026-03 5.01 {} {}", 101 / 12.0, net));

  // A year of 816.666… a month makes 9800 once rounded, never 9800.04.
  sql("UPDATE travaux SET cout_prevu = 9799 WHERE cout_prevu = 100");
  // The works are now 9799 and 1, so 9800 over the year.
  double year = 0;
  for (const auto& row : build(12)) year += row.outflow;
  // Rounding here only removes the noise of adding twelve doubles; it would not hide the 4 cents
  // that months rounded to 816.67 add.
  EXPECT_EQ(round_cents(year), 9800.0);

  // Nothing to count: zeros, still returned and stored.
  sql("DELETE FROM travaux");
  sql("DELETE FROM loyer_mensuel");
  const auto zeros = build(std::nullopt);
  ASSERT_EQ(zeros.size(), 12u);
  EXPECT_EQ(zeros[0].inflow, 0);
  EXPECT_EQ(zeros[0].outflow, 0);
  EXPECT_EQ(zeros[0].net, 0);
  EXPECT_EQ(count("cashflow_projection WHERE inflow = 0 AND outflow = 0 AND net = 0"), 12);
}

// Stored amounts whose sum in euros carries binary noise give the exact cents;
// the net is the exact difference, divided once.
TEST_F(CashflowTest, SumsOfStoredAmountsAreExactCents) {
  struct Case {
    const char* name;
    std::vector<double> dues;
    std::vector<double> planned;
    double inflow;
    double outflow;
    double net;
  };
  // Third case in cents: 234357 x 12 = 2812284, less 93030 of works, is 2719254, and divided by
  // 1200 that is 2266.045. The outflow is 93030 / 1200 = 77.525.
  const std::vector<Case> cases = {
      {"410,10 € and 520,20 € due", {410.1, 520.2}, {}, 930.3, 0, 930.3},
      {"1171,78 € and 1171,79 € due", {1171.78, 1171.79}, {}, 2343.57, 0, 2343.57},
      {"against works of 410,10 € and 520,20 €", {1171.78, 1171.79}, {410.1, 520.2}, 2343.57, 77.525, 2266.045},
      {"works only", {}, {1171.78, 1171.79}, 0, 234357 / 1200.0, -234357 / 1200.0},
  };
  const std::int64_t building = add_building("B", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DELETE FROM loyer_mensuel");
    sql("DELETE FROM travaux");
    // A new tenant for each amount, so that no tenant has two rents for the same month.
    for (double total_du : c.dues) due(tenant(1), "2026-03", total_du);
    for (double cout_prevu : c.planned) work(building, cout_prevu, "planifie");
    const auto rows = build(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].inflow, c.inflow);
    EXPECT_EQ(rows[0].outflow, c.outflow);
    EXPECT_EQ(rows[0].net, c.net);
  }
}

TEST_F(CashflowTest, TheTableHoldsTheLastCallsRowsOnly) {
  const std::int64_t a = tenant(1);
  due(a, "2026-03", 650);
  EXPECT_EQ(build(24).size(), 24u);
  // A row of another scenario, which the next projection must leave in place.
  sql("INSERT INTO cashflow_projection (scenario_name, month, inflow, outflow, net) VALUES ('autre', 'x', 1, 1, 0)");
  switch_to_other_owner();
  // The new owner has no rents, hence 0. All 24 'base' rows of the previous owner go, not just the
  // three months written again.
  EXPECT_EQ(build(3)[0].inflow, 0);
  EXPECT_EQ(stored_rows(), (std::vector<std::string>{"autre x 1 1 0", "base 2026-03 0 0 0", "base 2026-04 0 0 0",
                                                     "base 2026-05 0 0 0"}));
}

TEST_F(CashflowTest, AFailedWriteIsRolledBackAndTheRowsStillAnswered) {
  const std::int64_t a = tenant(1);
  due(a, "2026-03", 650);
  build(2);
  const auto before = stored_rows();
  // With query_only on, SQLite still reads but refuses every write, so the figures can be computed
  // and not stored.
  sql("PRAGMA query_only = ON");
  const auto rows = build(5);
  sql("PRAGMA query_only = OFF");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[4].inflow, 650);
  EXPECT_EQ(stored_rows(), before);

  // A write failing halfway leaves the previous rows whole.
  sql("CREATE TRIGGER no_third BEFORE INSERT ON cashflow_projection WHEN NEW.month = '2026-05' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Six months from March reach May, so the trigger stops the third insert. The removal of the old
  // rows and the first two inserts must be undone together.
  EXPECT_EQ(build(6).size(), 6u);
  EXPECT_EQ(stored_rows(), before);
}

TEST_F(CashflowTest, AFailedQueryIsTheError) {
  build(2);
  // Foreign keys are switched off so that the table can be dropped and made again without
  // cout_prevu.
  sql("PRAGMA foreign_keys = OFF");
  sql("DROP TABLE travaux");
  sql("CREATE TABLE travaux (id INTEGER PRIMARY KEY, immeuble_id INTEGER, statut TEXT)");
  auto rows = build_cashflow_projection_at(db(), 12, kMarch15);
  ASSERT_FALSE(rows);
  EXPECT_NE(rows.error().find("no such column: t.cout_prevu"), std::string::npos) << rows.error();
  EXPECT_NE(err("build_cashflow_projection", {{"months", 3}}).find("no such column"), std::string::npos);
  // The two rows of the first call are still there: a projection that cannot be computed does not
  // touch the table.
  EXPECT_EQ(count("cashflow_projection"), 2);
}

// ---- the simulator ---------------------------------------------------------------

TEST(InvestmentMetrics, ThePartsExamples) {
  // A project is given as its price, its rent, then three yearly costs. First case: 12000 - 2000 -
  // 1200 - 7200 = 1600 a year, which is 0.64 % of 250000 and 133.33 a month; the gross yield is
  // 12000 / 250000, 4.8 %.
  struct Case {
    InvestmentProject project;
    struct {
      double yield_gross_percent, yield_net_percent, monthly_cashflow, annual_cashflow;
    } want;
  };
  // The small amounts test the rounding of halves away from zero: 0.06 / 12 = 0.005 gives 0.01,
  // and -0.005 gives -0.01. The last case shows that negative rents and costs are accepted: -1200
  // + 100 = -1100.
  for (const auto& c : std::initializer_list<Case>{
           {{250000, 12000, 2000, 1200, 7200}, {4.8, 0.64, 133.33, 1600}},
           {{200000, 9000, 0, 0, 0}, {4.5, 4.5, 750, 9000}},
           {{200000, 1000, 500, 300, 300}, {0.5, -0.05, -8.33, -100}},
           {{1000, 0.06, 0, 0, 0}, {0.01, 0.01, 0.01, 0.06}},
           {{1000, 0, 0.06, 0, 0}, {0, -0.01, -0.01, -0.06}},
           {{0.01, 1, 0, 0, 0}, {10000, 10000, 0.08, 1}},
           {{250000, 13200, 2500, 1400, 7600}, {5.28, 0.68, 141.67, 1700}},
           {{100000, -1200, -100, 0, 0}, {-1.2, -1.1, -91.67, -1100}},
       }) {
    SCOPED_TRACE(c.project.purchase_price);
    auto got = investment_metrics(c.project);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->yield_gross_percent, c.want.yield_gross_percent);
    EXPECT_EQ(got->yield_net_percent, c.want.yield_net_percent);
    EXPECT_EQ(got->monthly_cashflow.euros(), c.want.monthly_cashflow);
    EXPECT_EQ(got->annual_cashflow.euros(), c.want.annual_cashflow);
  }
  // Negative zero equals zero, so it is refused like it.
  for (double price : {0.0, -1.0, -0.0}) {
    SCOPED_TRACE(price);
    auto refused = investment_metrics({price, 12000, 0, 0, 0});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Le prix d'acquisition doit etre positif.");
  }
  // A figure beyond the largest amount is refused, as every amount in cents is.
  auto too_large = investment_metrics({250000, 2e9, 0, 0, 0});
  ASSERT_FALSE(too_large);
  EXPECT_NE(too_large.error().find("Montant invalide"), std::string::npos) << too_large.error();
}

TEST_F(CashflowTest, InvestmentMetricsCommand) {
  const Json args = {{"purchasePrice", 250000},
                     {"annualRent", 12000},
                     {"annualCharges", 2000},
                     {"annualTax", 1200},
                     {"annualLoanCost", 7200}};
  EXPECT_EQ(
      ok("compute_investment_metrics", args).dump(),
      R"({"yield_gross_percent":4.8,"yield_net_percent":0.64,"monthly_cashflow":133.33,"annual_cashflow":1600.0})");
  Json zero = args;
  zero["purchasePrice"] = 0;
  const std::string before = snapshot();
  EXPECT_EQ(err("compute_investment_metrics", zero), "Le prix d'acquisition doit etre positif.");
  EXPECT_EQ(snapshot(), before);
  Json missing = args;
  // A cost left out is an error and is not read as zero.
  missing.erase("annualTax");
  EXPECT_NE(err("compute_investment_metrics", missing), "");
}

}  // namespace
}  // namespace fw::test
