// Monthly rows and expense lines: the derived figures and running balance,
// month keys, owner scoping, decoding, and all-or-nothing writes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "loyer/rent_fixture.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

// Drives the rent commands by name through the fixture's ok and err helpers, then compares the
// JSON they return with exact figures. Expected values come from tables worked out by hand or from
// Model, a second calculation in integer cents that is fed the same random changes as the
// commands. Refused calls are checked twice: the error text must match, and a snapshot taken
// before them must equal one taken after. Steps inside a test build on the rows left by earlier
// steps, so their order is part of the expected figures.
class LoyerTest : public RentFixture {};

// All amounts are in euros. The balance is the opening balance plus the remainders of the stored
// months up to and including this one.
struct Figures {
  double total_depenses, total_du, total_percu, reste_a_charge, encours_cumule;
};

void expect_figures(const Json& row, const Figures& want) {
  ASSERT_TRUE(row.is_object()) << "no row";
  EXPECT_EQ(row["total_depenses"].get<double>(), want.total_depenses);
  EXPECT_EQ(row["total_du"].get<double>(), want.total_du);
  EXPECT_EQ(row["total_percu"].get<double>(), want.total_percu);
  EXPECT_EQ(row["reste_a_charge"].get<double>(), want.reste_a_charge);
  EXPECT_EQ(row["encours_cumule"].get<double>(), want.encours_cumule);
}

// The tenant owes 500 + 50 a month and starts 100 in debt. March paid 500 therefore leaves 50 and
// a balance of 150. Each step changes the rows left by the one before it, so a step can't be moved
// or removed without reworking the figures after it.
TEST_F(LoyerTest, WorkedExampleThroughEditsExpensesCafAndOverpayment) {
  const auto id = tenant("Durand", 500, 50, 100);
  struct Step {
    const char* what;
    std::function<void()> act;
    // Months to check after the step. Listing the later months as well as the edited one is what
    // shows that the balance is carried forward.
    std::map<std::string, Figures> want;
  };
  const std::vector<Step> steps = {
      {"March paid 400 by the tenant and 100 by the CAF",
       [&] { save_month(id, "2024-03", 400, 100); },
       {{"2024-03", {0, 550, 500, 50, 150}}}},
      {"January, earlier, paid in full",
       [&] { save_month(id, "2024-01", 550); },
       {{"2024-01", {0, 550, 550, 0, 100}}, {"2024-03", {0, 550, 500, 50, 150}}}},
      {"an expense line of 30 in January",
       [&] {
         ok("upsert_depense", {{"form", depense_form(id, "2024-01", "Serrure", 30)}});
       },
       {{"2024-01", {30, 580, 550, 30, 130}}, {"2024-03", {0, 550, 500, 50, 180}}}},
      {"a second line, with cents",
       [&] {
         // January now has 30 + 12.35 = 42.35 of expenses, so it owes 592.35 and its balance is
         // 100 + 42.35. March owes nothing more itself, but its balance rises by the same 12.35.
         ok("upsert_depense", {{"form", depense_form(id, "2024-01", "Clé", 12.35)}});
       },
       {{"2024-01", {42.35, 592.35, 550, 42.35, 142.35}}, {"2024-03", {0, 550, 500, 50, 192.35}}}},
      {"the first line removed",
       [&] {
         const auto lines = ok("list_depenses", {{"locataireId", id}, {"mois", "2024-01"}});
         // A failed ASSERT returns from the lambda, not from the test: the deletion is then
         // skipped and the figures checked after the step fail too.
         ASSERT_EQ(lines.size(), 2u);
         // Serrure was entered first but is listed second. The position is confirmed before its id
         // is used, so that the deletion can't silently hit the other line.
         ASSERT_EQ(lines[1]["label"], "Serrure");
         ok("delete_depense", {{"id", lines[1]["id"]}, {"locataireId", id}, {"mois", "2024-01"}});
       },
       {{"2024-01", {12.35, 562.35, 550, 12.35, 112.35}}, {"2024-03", {0, 550, 500, 50, 162.35}}}},
      {"February overpaid, with a CAF share",
       [&] { save_month(id, "2024-02", 520.10, 260.45); },
       {{"2024-01", {12.35, 562.35, 550, 12.35, 112.35}},
        {"2024-02", {0, 550, 780.55, -230.55, -118.2}},
        {"2024-03", {0, 550, 500, 50, -68.2}}}},
      {"January edited again: the balance follows",
       [&] { save_month(id, "2024-01", 0.1, 0.2); },
       {{"2024-01", {12.35, 562.35, 0.3, 562.05, 662.05}},
        {"2024-02", {0, 550, 780.55, -230.55, 431.5}},
        {"2024-03", {0, 550, 500, 50, 481.5}}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    for (const auto& [mois, figures] : step.want) {
      SCOPED_TRACE(mois);
      expect_figures(month(id, mois), figures);
    }
  }
}

// ---- an independent model: integer cents, recomputed from scratch ---------------------

std::int64_t cents_of_mills(std::int64_t mills) { return mills >= 0 ? (mills + 5) / 10 : -((-mills + 5) / 10); }

// One month in integer cents. An entry can exist before the month is stored, because expense lines
// may be entered first and because looking a month up in the map creates it.
struct ModelMonth {
  // False while no rent row has been saved. Such a month stays out of the balances and out of the
  // comparison with list_loyers, but keeps its lines for the day it is saved.
  bool has_row = false;
  // The rent and charges the month is owed under, from when its row was made.
  std::int64_t loyer_du = 0, charges_du = 0;
  std::int64_t paid_tenant = 0, paid_caf = 0;
  // Expense amounts keyed by label, so entering a label again replaces its amount, as
  // upsert_depense does.
  std::map<std::string, std::int64_t> lines;
  // Results of the last recompute that reached this month. They stay as they were when a
  // recomputation starts at a later month.
  std::int64_t depenses = 0, du = 0, percu = 0, reste = 0, encours = 0;
};

// Mirrors the commands without sharing their arithmetic. Amounts are whole cents, so sums are
// exact and rounding happens only where an amount enters the model.
struct Model {
  // The tenant's own figures, and its periods by first month ("" the earliest).
  std::int64_t loyer = 0, charges = 0, encours_initial = 0;
  // Pairs of rent and charges. A period runs until the next key. The map must hold the earliest
  // period before period_of is called, so the test fills it in first.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> periods;
  // Year-month keys sort as text in calendar order, which is what lets recompute walk the map once
  // from the oldest month to the newest.
  std::map<std::string, ModelMonth> months;

  std::pair<std::int64_t, std::int64_t> period_of(const std::string& mois) const {
    // upper_bound finds the first period starting after the month, and the one before it is in
    // force. With periods starting at 2024-01 and 2024-06, March gives 2024-01 and June itself
    // gives 2024-06. The earliest key sorts before any month, so there is an entry to step back
    // to.
    return std::prev(periods.upper_bound(mois))->second;
  }

  // A month saved for the first time records the rent and charges of its period.
  void save(const std::string& mois) {
    ModelMonth& m = months[mois];
    // The figures are copied on the first save only. Saving the month again after a rent change
    // must not alter what it owes; only a change applied from that month or an earlier one does.
    if (!m.has_row) std::tie(m.loyer_du, m.charges_du) = period_of(mois);
    m.has_row = true;
  }

  // From `from` on, every period takes the figures given, one starting there;
  // a period equal to the one before it is none.
  void set_periods(const std::string& from, std::optional<std::int64_t> new_loyer,
                   std::optional<std::int64_t> new_charges) {
    // In an assignment the right side is evaluated first, so period_of reads the old periods
    // before the new key is inserted. Otherwise it would find the fresh entry, with zero rent and
    // charges. If the key exists already, this line changes nothing.
    periods[from] = period_of(from);
    for (auto it = periods.lower_bound(from); it != periods.end(); ++it) {
      // A figure that isn't given stays as each period had it, so raising the charges alone keeps
      // the different rents of later periods.
      if (new_loyer) it->second.first = *new_loyer;
      if (new_charges) it->second.second = *new_charges;
    }
    // Starts at the second period, so there is one before it to compare with and the first is
    // never erased. Example: with 600/50 at first and 700/50 from 2024-06, a rent of 700 from
    // 2024-01 makes the June period equal to the January one, and June is dropped.
    for (auto it = std::next(periods.begin()); it != periods.end();) {
      it = it->second == std::prev(it)->second ? periods.erase(it) : std::next(it);
    }
  }

  // The month and every later one, each with its own rent and charges;
  // earlier months keep what they were last given.
  void recompute(const std::string& from) {
    // Running sum of the remainders of stored months, before the opening balance is added.
    std::int64_t earlier = 0;
    for (auto& [mois, m] : months) {
      if (!m.has_row) continue;
      // Months before the starting one are not recalculated: the remainder they already hold is
      // added as it stands. A change must therefore be followed by a recompute from its own month
      // or an earlier one.
      if (mois < from) {
        earlier += m.reste;
        continue;
      }
      m.depenses = 0;
      for (const auto& [label, amount] : m.lines) m.depenses += amount;
      m.du = m.depenses + m.loyer_du + m.charges_du;
      m.percu = m.paid_tenant + m.paid_caf;
      m.reste = m.du - m.percu;
      // Adds the month's own remainder to the opening balance and what came before. An overpaid
      // month has a negative remainder and lowers the balances after it.
      m.encours = earlier + encours_initial + m.reste;
      earlier += m.reste;
    }
  }
};

// A whole number of cents divided by 100.0 gives the double nearest to that decimal amount, so
// exact equality is a fair test of figures rounded to the cent.
void expect_cents(const Json& value, std::int64_t cents, const char* field) {
  EXPECT_EQ(value.get<double>(), static_cast<double>(cents) / 100.0) << field << " want " << cents << " cents";
}

// Applies 400 random changes to the database and to the model alike, and compares them at
// intervals. An action that alters one side must alter the other in the same way, or be skipped on
// both.
TEST_F(LoyerTest, TenYearsOfChangesMatchAnIndependentCentExactModel) {
  Model model;
  model.loyer = 61237;  // 612.37
  model.charges = 4590;
  // The opening balance is negative, a tenant in credit, so the running balance is tested on both
  // sides of zero.
  model.encours_initial = -12001;
  model.periods[""] = {model.loyer, model.charges};
  const auto id = tenant("Martin", 612.37, 45.90, -120.01);
  // The tenant form carries the lot, so the one the fixture gave the tenant is read back and sent
  // unchanged.
  const auto lot = scalar<std::int64_t>("SELECT lot_id FROM locataire WHERE id = " + std::to_string(id));
  const auto neighbour = tenant("Voisin", 400, 20, 0);
  // A second tenant with a stored month. Its list is taken now and compared at the end, to show
  // that changes to the first tenant don't reach it.
  save_month(neighbour, "2016-05", 100);
  const Json neighbour_before = ok("list_loyers", {{"locataireId", neighbour}});

  // The fixed seed makes a failing step repeatable with the same standard library. Adding,
  // removing or reordering a pick changes everything drawn after it.
  std::mt19937 random(20240117);
  // Both bounds are included, so pick(0, 9) == 0 holds one time in ten.
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // With just four labels, an insertion often meets a label the month already holds and exercises
  // replacement.
  const std::vector<std::string> labels = {"Réparation", "Ménage", "Eau", "Frais de relance"};

  // Each step draws one of 120 months, so months are revisited and often changed out of calendar
  // order.
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::string mois = month_key(2015, pick(0, 119));
    // The lookup creates an entry without a row when the month is new. The reference stays valid
    // through later insertions, since map elements don't move.
    ModelMonth& m = model.months[mois];
    // The thresholds are cumulative percentages: 45 for a payment, 20 for a line by label, 10 for
    // a line by id, 7 for a deletion, 4 for a direct change of rent, 6 for the tenant form and 8
    // for saving a month again.
    const int action = pick(0, 99);
    if (action < 45) {
      // A payment in mills, so that half cents and float sums come up.
      const std::int64_t tenant_mills = pick(0, 9) == 0 ? pick(700000, 900000) : pick(0, 660000);
      const std::int64_t caf_mills = pick(0, 2) == 0 ? pick(0, 300000) : 0;
      save_month(id, mois, tenant_mills / 1000.0, caf_mills / 1000.0);
      model.save(mois);
      // Halves round away from zero: 12345 mills become 1235 cents, and -12345 become -1235.
      m.paid_tenant = cents_of_mills(tenant_mills);
      // Each share is rounded before they are added. Two shares of 5 mills give 1 + 1 = 2 cents,
      // where rounding their sum would give 1.
      m.paid_caf = cents_of_mills(caf_mills);
    } else if (action < 65) {
      const std::string label = labels[pick(0, 3)];
      // Lines may be negative, which lowers what the month owes and brings up the rounding of
      // negative halves.
      const std::int64_t mills = pick(-50000, 150000);
      ok("upsert_depense", {{"form", depense_form(id, mois, label, mills / 1000.0)}});
      m.lines[label] = cents_of_mills(mills);
    } else if (action < 75) {
      const Json lines = ok("list_depenses", {{"locataireId", id}, {"mois", mois}});
      // Nothing was changed, so the step ends here, without a recomputation. It also passes over
      // the periodic comparison if one fell on this step; a later one covers it.
      if (lines.empty()) continue;
      const Json& line = lines[pick(0, static_cast<int>(lines.size()) - 1)];
      // Whole cents this time, down to -20.00, so the model can store the amount without rounding.
      const std::int64_t cents = pick(-2000, 9000);
      ok("upsert_depense", {{"form",
                             {{"id", line["id"]},
                              {"locataire_id", id},
                              {"mois", mois},
                              {"label", line["label"]},
                              {"montant", cents / 100.0}}}});
      // The edit by id sends the line's own label back, so the key stays the same and just the
      // amount changes.
      m.lines[line["label"].get<std::string>()] = cents;
    } else if (action < 82) {
      const Json lines = ok("list_depenses", {{"locataireId", id}, {"mois", mois}});
      if (lines.empty()) continue;
      const Json& line = lines[pick(0, static_cast<int>(lines.size()) - 1)];
      ok("delete_depense", {{"id", line["id"]}, {"locataireId", id}, {"mois", mois}});
      m.lines.erase(line["label"].get<std::string>());
    } else if (action < 86) {
      // The rent changes behind the commands' back: no stored month and no
      // period is owed it; only the form's comparison sees it.
      model.loyer = pick(40000, 80000);
      model.charges = pick(0, 9000);
      sql("UPDATE locataire SET loyer = ?1, charges = ?2 WHERE id = ?3", model.loyer / 100.0, model.charges / 100.0,
          id);
      // No recomputation follows, since the stored months are untouched. From here the tenant's
      // own figures may differ from those of its latest period.
      continue;
    } else if (action < 92) {
      // The tenant form changes the rent, the charges or both from a month on.
      const std::int64_t loyer = pick(0, 2) == 0 ? model.loyer : pick(40000, 80000);
      // Rent and charges are each left alone about one time in three, so some forms change one
      // figure and some change neither.
      const std::int64_t charges = pick(0, 2) == 0 ? model.charges : pick(0, 9000);
      ok("update_locataire", {{"form",
                               {{"id", id},
                                {"nom", "Martin"},
                                {"adresse", ""},
                                {"codepostal", ""},
                                {"ville", ""},
                                {"logement", ""},
                                {"lot_id", lot},
                                {"email", ""},
                                {"telephone", ""},
                                {"loyer", loyer / 100.0},
                                {"charges", charges / 100.0},
                                {"caf_fixe", nullptr},
                                {"encours_initial", model.encours_initial / 100.0}}},
                              {"depuisMois", mois}});
      for (auto& [key, later] : model.months) {
        // Months stored before the chosen one keep their figures. Months without a row have none
        // yet, and take their period's when first saved.
        if (key < mois || !later.has_row) continue;
        // Whether a figure has changed is judged against the tenant's own figure, not against the
        // month's. A form repeating the tenant's current rent moves no month, even one that is
        // owed another rent.
        if (loyer != model.loyer) later.loyer_du = loyer;
        if (charges != model.charges) later.charges_du = charges;
      }
      // A form that changes neither figure must not start a period.
      if (loyer != model.loyer || charges != model.charges) {
        model.set_periods(mois, loyer != model.loyer ? std::optional(loyer) : std::nullopt,
                          charges != model.charges ? std::optional(charges) : std::nullopt);
      }
      // Updated last, because the comparisons above need the figures from before the form.
      model.loyer = loyer;
      model.charges = charges;
    } else {
      if (!m.has_row) continue;
      // Sends back the payment the month already has. The rent and charges recorded for it must
      // survive, even if the tenant's have changed since.
      save_month(id, mois, m.paid_tenant / 100.0, m.paid_caf / 100.0);
    }
    // Starts from the month the command was given, as the command does, so months before it keep
    // their results on both sides.
    model.recompute(mois);

    // Compares on steps 19, 39 and so on up to 399. A difference may thus come from any step since
    // the last comparison, not necessarily the one named in the trace.
    if (step % 20 != 19) continue;
    const Json periods = ok("list_rent_periods", {{"locataireId", id}});
    // Stops the test if the counts differ, as the loop below moves through the model's periods
    // without checking for their end. Equal counts also show that equal neighbouring periods were
    // merged.
    ASSERT_EQ(periods.size(), model.periods.size());
    auto period = model.periods.begin();
    for (const auto& stored : periods) {
      SCOPED_TRACE("period " + period->first);
      EXPECT_EQ(stored["from_month"], period->first);
      expect_cents(stored["loyer"], period->second.first, "loyer");
      expect_cents(stored["charges"], period->second.second, "charges");
      ++period;
    }
    const Json rows = ok("list_loyers", {{"locataireId", id}});
    // Holds pointers into the model's map, which isn't changed while they are in use.
    std::vector<std::pair<std::string, const ModelMonth*>> want;
    // Walks backwards because list_loyers gives the newest month first.
    for (auto it = model.months.rbegin(); it != model.months.rend(); ++it) {
      if (it->second.has_row) want.emplace_back(it->first, &it->second);
    }
    // The rows are read by index below, so the sizes must agree before the loop starts.
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(want[i].first);
      const Json& row = rows[i];
      const ModelMonth& w = *want[i].second;
      ASSERT_EQ(row["mois"], want[i].first);
      expect_cents(row["montant_locataire"], w.paid_tenant, "montant_locataire");
      expect_cents(row["montant_caf"], w.paid_caf, "montant_caf");
      expect_cents(row["loyer_du"], w.loyer_du, "loyer_du");
      expect_cents(row["charges_du"], w.charges_du, "charges_du");
      expect_cents(row["total_depenses"], w.depenses, "total_depenses");
      expect_cents(row["total_du"], w.du, "total_du");
      expect_cents(row["total_percu"], w.percu, "total_percu");
      expect_cents(row["reste_a_charge"], w.reste, "reste_a_charge");
      expect_cents(row["encours_cumule"], w.encours, "encours_cumule");
    }
  }
  // Saving the first month recomputes every month, each with its own rent;
  // the last balance is then the opening balance plus every remainder.
  const std::string first = model.months.begin()->first;
  // The earliest entry may have been looked up without being stored. Saving gives it a row in the
  // model, as the command next does in the database, with nothing paid.
  model.save(first);
  save_month(id, first, model.months[first].paid_tenant / 100.0, model.months[first].paid_caf / 100.0);
  model.recompute(first);
  std::int64_t sum = model.encours_initial;
  // Adds the remainders up on its own, without the running sum in recompute, so the last balance
  // is checked by a second route.
  for (const auto& [mois, m] : model.months) sum += m.has_row ? m.reste : 0;
  const Json rows = ok("list_loyers", {{"locataireId", id}});
  // Guards the test itself: with few stored months the run would prove little, and rows[0] must
  // exist.
  ASSERT_GT(rows.size(), 60u);
  expect_cents(rows[0]["encours_cumule"], sum, "last encours_cumule");

  EXPECT_EQ(ok("list_loyers", {{"locataireId", neighbour}}), neighbour_before);
}

// ---- the rent and charges a month is owed under ------------------------------------------

// The tenant form as the tenants page sends it, with the tenant's lot.
Json tenant_form(std::int64_t id, std::int64_t lot, double loyer, double charges) {
  // The name and an opening balance of 0 are fixed here, so use this with tenants created with 0;
  // otherwise the form would change the balance as well as the rent.
  return {{"id", id},           {"nom", "Durand"},     {"adresse", ""},       {"codepostal", ""}, {"ville", ""},
          {"logement", ""},     {"lot_id", lot},       {"email", ""},         {"telephone", ""},  {"loyer", loyer},
          {"charges", charges}, {"caf_fixe", nullptr}, {"encours_initial", 0}};
}

// Three months paid 650 (600 + 50), then the rent raised to 700 on the tenant
// form, then a comment saved on January: the months the raise is applied from
// owe 750, the others keep 650, and the balance follows.
TEST_F(LoyerTest, ARentRaiseReachesOnlyTheMonthsItIsAppliedFrom) {
  struct Case {
    std::optional<std::string> depuis;
    std::vector<std::string> want;  // month, due, remainder, balance
    // What sync_arrears_from_loyers returns: in these cases, the number of months left with a
    // remainder.
    std::int64_t arrears;
    double april_due;  // April, entered after the raise, in its own period
  };
  for (const auto& c : std::vector<Case>{
           // The current month by default: the three months, long past, keep their due.
           {std::nullopt, {"2025-01 650.0 0.0 0.0", "2025-02 650.0 0.0 0.0", "2025-03 650.0 0.0 0.0"}, 0, 650},
           {"2025-01", {"2025-01 750.0 100.0 100.0", "2025-02 750.0 100.0 200.0", "2025-03 750.0 100.0 300.0"}, 3, 750},
           {"2025-02", {"2025-01 650.0 0.0 0.0", "2025-02 750.0 100.0 100.0", "2025-03 750.0 100.0 200.0"}, 2, 750},
       }) {
    SCOPED_TRACE(c.depuis.value_or("(current month)"));
    // The sync call names no tenant, so months or arrears left by the previous case could enter
    // its count.
    sql("DELETE FROM arrears_case");
    sql("DELETE FROM loyer_mensuel");
    const auto id = tenant("Durand " + c.depuis.value_or("default"), 600, 50, 0);
    const auto lot = scalar<std::int64_t>("SELECT lot_id FROM locataire WHERE id = " + std::to_string(id));
    for (const char* mois : {"2025-01", "2025-02", "2025-03"}) save_month(id, mois, 650);

    Json args = {{"form", tenant_form(id, lot, 700, 50)}};
    // Without a month the argument is left out altogether, rather than sent as null, to exercise
    // the default.
    if (c.depuis) args["depuisMois"] = *c.depuis;
    ok("update_locataire", args);
    // January is saved again with the same payment. It must keep the due it has after the raise,
    // 650 or 750 depending on the case, and the later balances are worked out again from it.
    ok("upsert_loyer", {{"form",
                         {{"locataire_id", id},
                          {"mois", "2025-01"},
                          {"montant_locataire", 650},
                          {"montant_caf", 0},
                          {"paiement_date", "2025-01-05"},
                          {"paiement_moyen", "virement"},
                          {"commentaire", "Payé par virement"}}}});
    std::vector<std::string> dues;
    const Json history = ok("get_payment_history", {{"locataireId", id}});
    for (const auto& row : history["entries"]) {
      dues.push_back(row["mois"].get<std::string>() + " " + row["total_du"].dump() + " " +
                     row["reste_a_charge"].dump() + " " + row["encours_cumule"].dump());
    }
    // For a raise from February, January leaves 0, February 750 - 650 = 100 and March another 100,
    // so the balances run 0, 100, 200.
    EXPECT_EQ(dues, c.want);
    EXPECT_EQ(ok("sync_arrears_from_loyers"), c.arrears);
    // A month made later is owed the rent of the period it falls in.
    save_month(id, "2025-04", c.april_due);
    EXPECT_EQ(month(id, "2025-04")["total_du"], c.april_due);
    EXPECT_EQ(month(id, "2025-04")["reste_a_charge"], 0.0);
  }
}

// Months entered late, as landlords do at the end of a quarter: January paid,
// the rent raised from June on, then March entered with 650 received. March
// is owed the rent of its own period, nothing is left and no arrears case
// opens; the months from June on, entered early or late, owe the new rent, and
// a month before the first one the first period's.
TEST_F(LoyerTest, AMonthEnteredLateIsOwedTheRentOfItsOwnPeriod) {
  const auto id = tenant("Durand", 600, 50, 0);
  const auto lot = scalar<std::int64_t>("SELECT lot_id FROM locataire WHERE id = " + std::to_string(id));
  save_month(id, "2026-01", 650);
  // No month is stored from June on, so the raise changes no row. It can reach the months saved
  // below through the periods alone.
  ok("update_locataire", {{"form", tenant_form(id, lot, 700, 50)}, {"depuisMois", "2026-06"}});
  // September comes before March on purpose: a late March must not take its rent from the month
  // saved last, nor from the tenant's current rent.
  save_month(id, "2026-09", 750);
  save_month(id, "2026-03", 650);
  save_month(id, "2026-06", 750);
  save_month(id, "2025-11", 650);
  std::vector<std::string> months;
  const Json history = ok("get_payment_history", {{"locataireId", id}});
  for (const auto& row : history["entries"]) {
    months.push_back(row["mois"].get<std::string>() + " " + row["total_du"].dump() + " " +
                     row["reste_a_charge"].dump() + " " + row["encours_cumule"].dump());
  }
  EXPECT_EQ(months, (std::vector<std::string>{"2025-11 650.0 0.0 0.0", "2026-01 650.0 0.0 0.0", "2026-03 650.0 0.0 0.0",
                                              "2026-06 750.0 0.0 0.0", "2026-09 750.0 0.0 0.0"}));
  // The due alone could be right by chance of rent and charges, so the recorded rent is checked as
  // well.
  EXPECT_EQ(month(id, "2026-03")["loyer_du"], 600.0);
  EXPECT_EQ(ok("sync_arrears_from_loyers"), 0);
  EXPECT_EQ(count("arrears_case"), 0);
}

// Rent and charges move separately, and a month with a rent of its own keeps it as long as the
// form leaves the tenant's rent alone.
TEST_F(LoyerTest, OnlyAChangedFigureMovesAndABadMonthIsRefused) {
  const auto id = tenant("Durand", 600, 50, 0);
  const auto lot = scalar<std::int64_t>("SELECT lot_id FROM locataire WHERE id = " + std::to_string(id));
  for (const char* mois : {"2025-01", "2025-02", "2025-03"}) save_month(id, mois, 650);
  // March is owed another rent, set by an action that named it.
  sql("UPDATE loyer_mensuel SET loyer_du = 590 WHERE mois = '2025-03'");

  // New charges from February: each month keeps its own rent.
  ok("update_locataire", {{"form", tenant_form(id, lot, 600, 60)}, {"depuisMois", "2025-02"}});
  const auto figures = [&](const std::string& mois) {
    const Json row = month(id, mois);
    return row["loyer_du"].dump() + " " + row["charges_du"].dump() + " " + row["total_du"].dump();
  };
  EXPECT_EQ(figures("2025-01"), "600.0 50.0 650.0");
  EXPECT_EQ(figures("2025-02"), "600.0 60.0 660.0");
  // March takes the new charges but keeps its rent, and its total is worked out again: 590 + 60 =
  // 650.
  EXPECT_EQ(figures("2025-03"), "590.0 60.0 650.0");

  // The same figures again, from the first month, move no month.
  const Json months = ok("list_loyers", {{"locataireId", id}});
  ok("update_locataire", {{"form", tenant_form(id, lot, 600, 60)}, {"depuisMois", "2025-01"}});
  // March still has 590 although the form says 600: 600 is already the tenant's rent, so it
  // doesn't count as a change.
  EXPECT_EQ(ok("list_loyers", {{"locataireId", id}}), months);

  // A month that is not one is refused before anything is written.
  const std::string before = snapshot();
  for (const std::string bad : {"2025-13", "2025-1", "", "janvier"}) {
    SCOPED_TRACE("[" + bad + "]");
    // The rent of 800 differs from the stored 600, so a form accepted by mistake would show in the
    // snapshot.
    EXPECT_EQ(err("update_locataire", {{"form", tenant_form(id, lot, 800, 60)}, {"depuisMois", bad}}),
              "Mois invalide : " + bad + " (format attendu AAAA-MM).");
  }
  EXPECT_EQ(snapshot(), before);
}

// Nothing received is no payment: the month keeps no payment date, so that a
// later transfer gives it its own.
TEST_F(LoyerTest, AMonthWithNothingReceivedKeepsNoPaymentDate) {
  const auto id = tenant("Durand", 600, 50, 0);
  struct Case {
    double tenant_share, caf_share;
    std::optional<std::string> want;
  };
  // The cases save the same month in turn, so the last one must also clear the date the third one
  // stored. A payment of 0.004 rounds to 0 cents and counts as nothing received.
  for (const auto& c : std::vector<Case>{
           {0, 0, std::nullopt}, {650, 0, "2025-03-12"}, {0, 120, "2025-03-12"}, {0.004, 0, std::nullopt}}) {
    SCOPED_TRACE(std::to_string(c.tenant_share) + " + " + std::to_string(c.caf_share));
    ok("upsert_loyer", {{"form",
                         {{"locataire_id", id},
                          {"mois", "2025-03"},
                          {"montant_locataire", c.tenant_share},
                          {"montant_caf", c.caf_share},
                          {"paiement_date", "2025-03-12"},
                          {"paiement_moyen", "virement"}}}});
    const Json row = month(id, "2025-03");
    EXPECT_EQ(row["paiement_date"], c.want ? Json(*c.want) : Json());
    // Just the date depends on the amount received; the means of payment is kept even when nothing
    // came in.
    EXPECT_EQ(row["paiement_moyen"], "virement");
  }
}

// ---- month keys -------------------------------------------------------------------

TEST_F(LoyerTest, MonthKeysAreCheckedWhereverTheyEnterAndNothingIsWritten) {
  const auto id = tenant("Durand", 500, 50, 0);
  save_month(id, "2024-01", 550);
  // Gives the month a row and a line, so a refused save or deletion that still wrote something
  // would alter the snapshot.
  ok("upsert_depense", {{"form", depense_form(id, "2024-01", "Serrure", 30)}});
  const std::string before = snapshot();

  // Near misses: wrong length, month 0 or 13, another separator, spaces on either side, and a sign
  // or letter in place of a digit. A check that merely parsed numbers would accept several of
  // them.
  for (const std::string bad : {"2024-1", "2024-13", "2024-00", "24-01", "2024/01", "2024-01-01", " 2024-01",
                                "2024-01 ", "", "abcd-ef", "2024_01", "+024-01", "2024-1a"}) {
    SCOPED_TRACE("[" + bad + "]");
    const std::string want = "Mois invalide : " + bad + " (format attendu AAAA-MM).";
    EXPECT_EQ(err("upsert_loyer", {{"form", loyer_form(id, bad, 550)}}), want);
    EXPECT_EQ(err("upsert_depense", {{"form", depense_form(id, bad, "Clé", 5)}}), want);
    EXPECT_EQ(err("delete_depense", {{"id", 1}, {"locataireId", id}, {"mois", bad}}), want);
    EXPECT_EQ(err("list_depenses", {{"locataireId", id}, {"mois", bad}}), want);
    EXPECT_EQ(err("list_loyers", {{"locataireId", id}, {"mois", bad}}), want);
  }
  // The history's year filter has a check and a message of its own, and needs exactly four digits.
  for (const std::string bad : {"24", "", "2024-", "20245", "abcd", " 2024"}) {
    SCOPED_TRACE("[" + bad + "]");
    EXPECT_EQ(err("get_payment_history", {{"locataireId", id}, {"annee", bad}}),
              "Année invalide : " + bad + " (format attendu AAAA).");
  }
  EXPECT_EQ(snapshot(), before);

  for (const std::string good : {"1999-12", "2024-10", "2100-01"}) {
    SCOPED_TRACE(good);
    save_month(id, good, 1);
    EXPECT_EQ(month(id, good)["mois"], good);
  }
}

// ---- owner scope --------------------------------------------------------------------

TEST_F(LoyerTest, OtherOwnersAndTrashedTenantsAreRefusedAndUntouched) {
  const auto mine = tenant("Durand", 500, 50, 0);
  const auto foreign = tenant("Étranger", 500, 50, 0, kOtherOwner);
  const auto trashed = tenant("Parti", 500, 50, 0);
  // The other owner's rows are inserted directly, since the commands refuse a tenant of another
  // owner, as checked below.
  sql("INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, owner_id) VALUES (?1, '2024-01', 10, ?2)",
      foreign, kOtherOwner);
  sql("INSERT INTO depense (locataire_id, mois, label, montant) VALUES (?1, '2024-01', 'Clé', 10)", foreign);
  sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", trashed);
  // This table holds a single line at this point, so no condition is needed to find it.
  const auto foreign_line = scalar<std::int64_t>("SELECT id FROM depense");
  const std::string before = snapshot();

  // A tenant of another owner, a trashed one and one that doesn't exist get the same message, so
  // the reply doesn't reveal which it was.
  for (const std::int64_t id : {foreign, trashed, std::int64_t{9999}}) {
    SCOPED_TRACE(id);
    const std::string want = "Locataire introuvable pour le bailleur actif.";
    EXPECT_EQ(err("upsert_loyer", {{"form", loyer_form(id, "2024-01", 550)}}), want);
    EXPECT_EQ(err("list_depenses", {{"locataireId", id}, {"mois", "2024-01"}}), want);
    EXPECT_EQ(err("upsert_depense", {{"form", depense_form(id, "2024-01", "Clé", 5)}}), want);
    EXPECT_EQ(err("delete_depense", {{"id", foreign_line}, {"locataireId", id}, {"mois", "2024-01"}}), want);
  }
  // The line belongs to another tenant: naming it with one's own tenant changes nothing.
  ok("delete_depense", {{"id", foreign_line}, {"locataireId", mine}, {"mois", "2024-01"}});
  // The call succeeds and yet changes nothing: the id matches no line of the tenant named, and no
  // new line is created in its place.
  ok("upsert_depense",
     {{"form",
       {{"id", foreign_line}, {"locataire_id", mine}, {"mois", "2024-01"}, {"label", "Volé"}, {"montant", 1}}}});
  EXPECT_EQ(snapshot(), before);

  EXPECT_EQ(ok("list_loyers").size(), 0u);
  // The history is not scoped: it reads any tenant's rows.
  EXPECT_EQ(ok("get_payment_history", {{"locataireId", foreign}})["entries"].size(), 1u);
}

TEST_F(LoyerTest, ListKeepsTheOwnersRowsNewestFirstThenByName) {
  const auto zoe = tenant("Zoé", 500, 0, 0);
  const auto adam = tenant("Adam", 400, 0, 0);
  const auto bernard = tenant("bernard", 300, 0, 0);
  const auto foreign = tenant("Autre", 300, 0, 0, kOtherOwner);
  // Zoé's month is saved before Adam's for the same month, so finding Adam first shows an order by
  // name and not by insertion.
  save_month(zoe, "2024-01", 1);
  save_month(adam, "2024-01", 1);
  save_month(bernard, "2024-02", 1);
  save_month(adam, "2023-12", 1);
  sql("INSERT INTO loyer_mensuel (locataire_id, mois, owner_id) VALUES (?1, '2024-03', ?2)", foreign, kOtherOwner);
  // A row without owner waits for the start-up back-fill.
  sql("INSERT INTO loyer_mensuel (locataire_id, mois) VALUES (?1, '2024-04')", adam);
  // A trashed tenant's months stay listed.
  sql("UPDATE locataire SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1", zoe);

  std::vector<std::string> seen;
  for (const auto& row : ok("list_loyers"))
    seen.push_back(row["mois"].get<std::string>() + " " + row["loc_nom"].get<std::string>());
  EXPECT_EQ(seen, (std::vector<std::string>{"2024-02 bernard", "2024-01 Adam", "2024-01 Zoé", "2023-12 Adam"}));
  EXPECT_EQ(ok("list_loyers", {{"mois", "2024-01"}}).size(), 2u);
  // A null month means no filter. Adam has two listed rows, as the one without owner is left out.
  EXPECT_EQ(ok("list_loyers", {{"locataireId", adam}, {"mois", nullptr}}).size(), 2u);
}

// ---- the form ------------------------------------------------------------------------

TEST_F(LoyerTest, FormDecodesStoresAndReplacesEveryField) {
  const auto id = tenant("Durand", 500, 50, 0);
  ok("upsert_loyer", {{"form",
                       {{"locataire_id", id},
                        {"mois", "2024-05"},
                        {"montant_locataire", 500},
                        {"montant_caf", 50},
                        {"paiement_date", "2024-05-03"},
                        {"paiement_moyen", "virement"},
                        {"commentaire", "Reçu"}}}});
  const Json first = month(id, "2024-05");
  // Comparing the whole text also fixes the order of the keys and the form of the numbers: 500
  // sent as an integer comes back as 500.0.
  EXPECT_EQ(first.dump(),
            "{\"id\":" + first["id"].dump() + ",\"locataire_id\":" + std::to_string(id) +
                ",\"loc_nom\":\"Durand\",\"mois\":\"2024-05\",\"montant_locataire\":500.0,"
                "\"montant_caf\":50.0,\"paiement_date\":\"2024-05-03\",\"paiement_moyen\":\"virement\","
                "\"total_depenses\":0.0,\"total_du\":550.0,\"total_percu\":550.0,"
                "\"reste_a_charge\":0.0,\"encours_cumule\":0.0,\"commentaire\":\"Reçu\",\"loyer_du\":500.0,"
                "\"charges_du\":50.0}");

  // The array form, with the optional fields null: they are cleared.
  ok("upsert_loyer", {{"form", Json::array({id, "2024-05", 200.004, 0.005, nullptr, nullptr, nullptr})}});
  const Json second = month(id, "2024-05");
  // Saving a month again updates its row and keeps the id, unlike an expense line replaced by
  // label, which gets a new one.
  EXPECT_EQ(second["id"], first["id"]);
  EXPECT_EQ(second["montant_locataire"], 200.0);
  EXPECT_EQ(second["montant_caf"], 0.01);
  EXPECT_TRUE(second["paiement_date"].is_null());
  EXPECT_TRUE(second["paiement_moyen"].is_null());
  EXPECT_TRUE(second["commentaire"].is_null());
  // The shares are rounded to 200.00 and 0.01 before they are added, so 550 - 200.01 leaves
  // 349.99.
  EXPECT_EQ(second["reste_a_charge"], 349.99);

  const std::string before = snapshot();
  struct Case {
    Json form;
    std::string want;
  };
  const std::string prefix = "invalid args `form` for command `upsert_loyer`: ";
  // Types are strict one way: 12.0 is refused as an id though it is whole, while an integer is
  // accepted as an amount. The array form must have its seven places, null for the optional ones.
  for (const auto& c : std::vector<Case>{
           {{{"locataire_id", id}, {"mois", "2024-05"}, {"montant_locataire", 1}}, "missing field `montant_caf`"},
           {{{"locataire_id", 12.0}, {"mois", "2024-05"}, {"montant_locataire", 1}, {"montant_caf", 0}},
            "invalid type: floating point `12.0`, expected i64"},
           {{{"locataire_id", "1"}, {"mois", "2024-05"}, {"montant_locataire", 1}, {"montant_caf", 0}},
            "invalid type: string \"1\", expected i64"},
           {{{"locataire_id", id}, {"mois", "2024-05"}, {"montant_locataire", "1"}, {"montant_caf", 0}},
            "invalid type: string \"1\", expected f64"},
           {Json::array({id, "2024-05", 1, 0}), "invalid length 4, expected struct LoyerForm with 7 elements"},
       }) {
    SCOPED_TRACE(c.form.dump());
    EXPECT_EQ(err("upsert_loyer", {{"form", c.form}}), prefix + c.want);
  }
  EXPECT_EQ(snapshot(), before);
}

// ---- expense lines -----------------------------------------------------------------------

TEST_F(LoyerTest, ExpenseLinesReplaceByLabelAndChangeOnlyTheirOwnTenantsLine) {
  const auto id = tenant("Durand", 500, 50, 0);
  save_month(id, "2024-02", 550);
  ok("upsert_depense", {{"form", depense_form(id, "2024-02", "Serrure", 30)}});
  const auto old_id = ok("list_depenses", {{"locataireId", id}, {"mois", "2024-02"}})[0]["id"];

  // Same label again: one line, the new amount, a new id.
  ok("upsert_depense", {{"form", depense_form(id, "2024-02", "Serrure", 45.5)}});
  auto lines = ok("list_depenses", {{"locataireId", id}, {"mois", "2024-02"}});
  ASSERT_EQ(lines.size(), 1u);
  // The new id means that an id kept from before the replacement no longer names the line.
  EXPECT_NE(lines[0]["id"], old_id);
  EXPECT_EQ(lines[0].dump(), "{\"id\":" + lines[0]["id"].dump() + ",\"locataire_id\":" + std::to_string(id) +
                                 ",\"mois\":\"2024-02\",\"label\":\"Serrure\",\"montant\":45.5}");
  EXPECT_EQ(month(id, "2024-02")["total_depenses"], 45.5);

  // By id: label and amount change; the month stays, even when the form names another.
  ok("upsert_depense",
     {{"form",
       {{"id", lines[0]["id"]}, {"locataire_id", id}, {"mois", "2024-02"}, {"label", "Cylindre"}, {"montant", -5}}}});
  // The negative line lowers the due: 550 - 5 = 545. With 550 paid, February keeps a remainder of
  // -5, which March picks up further down.
  EXPECT_EQ(month(id, "2024-02")["total_du"], 545.0);
  ok("upsert_depense",
     {{"form",
       {{"id", lines[0]["id"]}, {"locataire_id", id}, {"mois", "2024-07"}, {"label", "Cylindre"}, {"montant", 8}}}});
  lines = ok("list_depenses", {{"locataireId", id}, {"mois", "2024-02"}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["label"], "Cylindre");
  EXPECT_EQ(lines[0]["montant"], 8.0);

  // A month without a row keeps its lines, creates no row, and counts them once saved.
  ok("upsert_depense", {{"form", depense_form(id, "2024-03", "Ménage", 20)}});
  EXPECT_EQ(count("loyer_mensuel WHERE mois = '2024-03'"), 0);
  EXPECT_EQ(ok("list_depenses", {{"locataireId", id}, {"mois", "2024-03"}}).size(), 1u);
  // March owes 550 + 20. Its balance is built on February's stored remainder, which is still -5
  // and not the 8 the edited line would give.
  save_month(id, "2024-03", 570);
  // February still holds the figures of its line at -5: its own month was not the one recomputed.
  expect_figures(month(id, "2024-03"), {20, 570, 570, 0, -5});

  // Renaming onto a label the month holds fails whole.
  ok("upsert_depense", {{"form", depense_form(id, "2024-03", "Eau", 7)}});
  const auto eau = ok("list_depenses", {{"locataireId", id}, {"mois", "2024-03"}})[0];
  ASSERT_EQ(eau["label"], "Eau");
  const std::string before = snapshot();
  // A tenant's month can hold a label once. Entering a label without an id replaces the line, but
  // renaming by id breaks the constraint, and the whole call is undone.
  EXPECT_EQ(
      err("upsert_depense",
          {{"form",
            {{"id", eau["id"]}, {"locataire_id", id}, {"mois", "2024-03"}, {"label", "Ménage"}, {"montant", 1}}}}),
      "UNIQUE constraint failed: depense.locataire_id, depense.mois, depense.label");
  EXPECT_EQ(snapshot(), before);

  // Deleting with a later month recomputes from the month named, not the line's own.
  ok("delete_depense", {{"id", eau["id"]}, {"locataireId", id}, {"mois", "2024-04"}});
  EXPECT_EQ(count("depense WHERE label = 'Eau'"), 0);
  // The line of 7 is gone, but the recomputation began in April, so March still shows 20 + 7.
  EXPECT_EQ(month(id, "2024-03")["total_depenses"], 27.0);
  // The id no longer exists, yet the call succeeds and still recomputes from February. That brings
  // both months up to date: February owes 558 and leaves 8, and March carries the 8.
  ok("delete_depense", {{"id", eau["id"]}, {"locataireId", id}, {"mois", "2024-02"}});
  expect_figures(month(id, "2024-02"), {8, 558, 550, 8, 8});
  expect_figures(month(id, "2024-03"), {20, 570, 570, 0, 8});
}

// ---- failures inside the recomputation -----------------------------------------------------

TEST_F(LoyerTest, AFailedReadDuringRecomputationUndoesTheWholeChange) {
  const auto id = tenant("Durand", 500, 50, 0);
  save_month(id, "2024-01", 550);
  save_month(id, "2024-02", 550);
  save_month(id, "2024-03", 550);
  // One fault in the stored data and the statement that undoes it. The database accepts text in a
  // numeric column, so the fault shows when the value is read.
  struct Case {
    const char* what;
    const char* damage;
    const char* repair;
  };
  // Between them the faults lie in the month before the one edited, in that month, in the one
  // after it, and in the tenant's own row, so the recomputation fails at different points.
  for (const auto& c : std::vector<Case>{
           {"an earlier remainder lost", "UPDATE loyer_mensuel SET reste_a_charge = NULL WHERE mois = '2024-01'",
            "UPDATE loyer_mensuel SET reste_a_charge = 0 WHERE mois = '2024-01'"},
           {"an earlier remainder as text", "UPDATE loyer_mensuel SET reste_a_charge = 'x' WHERE mois = '2024-01'",
            "UPDATE loyer_mensuel SET reste_a_charge = 0 WHERE mois = '2024-01'"},
           {"a later payment as text", "UPDATE loyer_mensuel SET montant_caf = 'x' WHERE mois = '2024-03'",
            "UPDATE loyer_mensuel SET montant_caf = 0 WHERE mois = '2024-03'"},
           {"an expense amount as text",
            "INSERT INTO depense (locataire_id, mois, label, montant) SELECT id, '2024-03', 'Clé', 'x' FROM locataire",
            "DELETE FROM depense"},
           {"a later month's rent as text", "UPDATE loyer_mensuel SET loyer_du = 'x' WHERE mois = '2024-03'",
            "UPDATE loyer_mensuel SET loyer_du = 500 WHERE mois = '2024-03'"},
           {"the month's charges lost", "UPDATE loyer_mensuel SET charges_du = NULL WHERE mois = '2024-02'",
            "UPDATE loyer_mensuel SET charges_du = 50 WHERE mois = '2024-02'"},
           {"the tenant's opening balance as text", "UPDATE locataire SET encours_initial = 'x'",
            "UPDATE locataire SET encours_initial = 0"},
       }) {
    SCOPED_TRACE(c.what);
    sql(c.damage);
    // Taken after the damage, so the comparison covers what the two commands did and not the fault
    // put in.
    const std::string before = snapshot();
    // The payment of 100 is valid in itself; the error comes from reading the damaged value, and
    // the payment must not remain.
    EXPECT_NE(err("upsert_loyer", {{"form", loyer_form(id, "2024-02", 100)}}).find("Invalid column type"),
              std::string::npos);
    EXPECT_NE(err("upsert_depense", {{"form", depense_form(id, "2024-02", "Neuf", 9)}}).find("Invalid column type"),
              std::string::npos);
    EXPECT_EQ(snapshot(), before);
    sql(c.repair);
  }
  // After every case the payment is still the original 550, never the 100 that each of them tried
  // to save.
  EXPECT_EQ(month(id, "2024-02")["montant_locataire"], 550.0);
}

// ---- payment history ----------------------------------------------------------------------

TEST_F(LoyerTest, PaymentHistoryGivesStoredMonthsOldestFirstWithTotals) {
  // The months are saved out of order, and the history must sort them. December leaves 550 - 300.3
  // = 249.7, January 0 and February 49.9, so with the opening 100 the balances run 349.7, 349.7
  // and 399.6.
  const auto id = tenant("Durand", 500, 50, 100);
  save_month(id, "2024-02", 500.1);
  save_month(id, "2023-12", 300.2, 0.1);
  save_month(id, "2024-01", 550);
  ok("upsert_loyer", {{"form",
                       {{"locataire_id", id},
                        {"mois", "2024-01"},
                        {"montant_locataire", 550},
                        {"montant_caf", 0},
                        {"paiement_date", "2024-01-05"},
                        {"paiement_moyen", "cheque"},
                        {"commentaire", "ok"}}}});

  const Json all = ok("get_payment_history", {{"locataireId", id}});
  ASSERT_EQ(all["entries"].size(), 3u);
  EXPECT_EQ(all["entries"][0]["mois"], "2023-12");
  EXPECT_EQ(all["entries"][2]["mois"], "2024-02");
  EXPECT_EQ(all["total_du"], 1650.0);
  EXPECT_EQ(all["total_percu"], 1350.4);
  EXPECT_EQ(all["total_reste"], 299.6);
  EXPECT_EQ(all["encours_final"], 399.6);
  EXPECT_EQ(all["entries"][1].dump(),
            "{\"id\":" + all["entries"][1]["id"].dump() + ",\"locataire_id\":" + std::to_string(id) +
                ",\"mois\":\"2024-01\",\"total_du\":550.0,\"total_percu\":550.0,\"reste_a_charge\":0.0,"
                "\"encours_cumule\":349.7,\"paiement_date\":\"2024-01-05\",\"paiement_moyen\":\"cheque\","
                "\"commentaire\":\"ok\"}");

  const Json year = ok("get_payment_history", {{"locataireId", id}, {"annee", "2024"}});
  ASSERT_EQ(year["entries"].size(), 2u);
  EXPECT_EQ(year["total_du"], 1100.0);
  EXPECT_EQ(year["total_reste"], 49.9);
  // The year filter limits the totals but not the balance: 399.6 still includes the opening 100
  // and December's remainder, which lie outside 2024.
  EXPECT_EQ(year["encours_final"], 399.6);

  // A year without months and an unknown tenant give the same empty history, not an error. The
  // final balance is then 0, even for a tenant who owes money.
  for (const Json& args : {Json{{"locataireId", id}, {"annee", "2022"}}, Json{{"locataireId", 9999}}}) {
    EXPECT_EQ(ok("get_payment_history", args).dump(),
              R"({"total_du":0.0,"total_percu":0.0,"total_reste":0.0,"encours_final":0.0,"entries":[]})");
  }
}

}  // namespace
}  // namespace fw::test
