// Booking bank transactions: the automatic matching (labels, dates, scores,
// payments into the rent ledger, one transaction, re-runs), charge invoices
// from debits, the detail, the manual assignment and the keyword rules.

#include "commands/bank_matching.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "services/bank_matching.hpp"
#include "services/owner_scope_service.hpp"
#include "services/rent_ledger.hpp"
#include "support/test_support.hpp"
#include "util/folding.hpp"

namespace fw::test {
namespace {

// Runs bank statements through import and matching, then checks what reached the database. The
// plain TEST cases call the text, score and date functions directly. The TEST_F cases go through
// application commands on the fixture's database, or call match_import inside their own
// transaction when they need to set its options. A typical test creates tenants and their months,
// imports a small semicolon statement, runs the matching on that import and compares statuses,
// month figures or dumps of whole tables. Tenants and months have to exist before the run, because
// a credit is booked on a month row that is already there.
constexpr std::string_view kStatementHeader = "date;libellé;référence;montant\n";

// One statement line. The amount stays text so that a test can choose the notation, "698,99" or
// "-35,5" as well as "700", and so exercise the import's own parsing.
struct Line {
  std::string date;
  std::string label;
  std::string amount;  // as the statement writes it
};

// Fixture for the tests that need a database. It pins the process time zone to Paris, so that
// anything derived from local time gives the same result on every machine, and puts the previous
// zone back afterwards because the environment is shared by all tests of the process.
class BankMatchTest : public AppFixture {
 protected:
  void SetUp() override {
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv has run. An unset TZ leaves saved_tz_ empty, which TearDown tells apart from a
    // TZ set to an empty string.
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
    setenv("TZ", "Europe/Paris", 1);
    // The C library reads TZ again here. This comes before the base SetUp so that the application
    // starts under the Paris zone.
    tzset();
    AppFixture::SetUp();
    auto active = resolve_active_owner(db());
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs with
    // owner still at 0.
    ASSERT_TRUE(active.has_value());
    owner = *active;
  }
  void TearDown() override {
    if (saved_tz_)
      setenv("TZ", saved_tz_->c_str(), 1);
    else
      unsetenv("TZ");
    // Needed after either branch: changing the environment variable alone does not guarantee that
    // localtime_r and similar calls pick up the restored zone.
    tzset();
  }

  // Returns the new row's id. What the tenant owes for a month is loyer plus charges, so
  // tenant("Jean Dupont", 650, 50) owes 700. Without a lot the column is bound to NULL.
  std::int64_t tenant(const std::string& nom, double loyer, double charges,
                      std::optional<std::int64_t> lot = std::nullopt) {
    return insert("INSERT INTO locataire (nom, loyer, charges, lot_id, owner_id) VALUES (?1, ?2, ?3, ?4, ?5)", nom,
                  loyer, charges, lot, owner);
  }
  // Goes through the rent page's command rather than a plain INSERT, so the month's derived totals
  // are computed by the application. Calling it again for the same tenant and month overwrites the
  // amounts and also clears the payment date and means, which is why some tests set those again by
  // SQL.
  void month(std::int64_t locataire_id, const std::string& mois, double paid = 0) {
    ok("upsert_loyer", {{"form",
                         {{"locataire_id", locataire_id},
                          {"mois", mois},
                          {"montant_locataire", paid},
                          {"montant_caf", 0},
                          {"paiement_date", nullptr},
                          {"paiement_moyen", nullptr},
                          {"commentaire", nullptr}}}});
  }
  // Builds the CSV text and returns the id of the import. Fields are joined without quoting, so a
  // label must not contain a semicolon. The reference column stays empty. An empty list sends the
  // header alone, which gives tests an import to attach hand-written bank_txn rows to.
  std::int64_t import(const std::vector<Line>& lines) {
    std::string text(kStatementHeader);
    for (const auto& line : lines) text += line.date + ";" + line.label + ";;" + line.amount + "\n";
    return ok("import_bank_csv", {{"accountLabel", "Compte principal"}, {"csvContent", text}})["import_id"]
        .get<std::int64_t>();
  }
  // Returns the command's result, from which the tests read matched_count and imported_count.
  Json run(std::int64_t import_id) { return ok("auto_match_bank_transactions", {{"importId", import_id}}); }
  // The label is pasted into the SQL text, so it must hold no apostrophe. It should also name a
  // single row: where two transactions share a label, the tests read them with group_concat
  // instead.
  std::string status_of(const std::string& label) {
    return scalar<std::string>("SELECT matched_status FROM bank_txn WHERE label = '" + label + "'");
  }
  // Creates the rule through the command and returns the highest id in the table, which is the
  // rule just added. Without a category the argument is sent as an explicit JSON null, not left
  // out.
  std::int64_t rule(const std::string& keyword, const std::string& target, const std::string& type,
                    std::optional<std::int64_t> category = std::nullopt) {
    ok("create_bank_matching_rule", {{"keyword", keyword},
                                     {"targetStatus", target},
                                     {"assignmentType", type},
                                     {"chargeCategoryId", category ? Json(*category) : Json(nullptr)}});
    return scalar<std::int64_t>("SELECT MAX(id) FROM bank_matching_rule");
  }
  std::int64_t category(const std::string& code, std::int64_t recoverable) {
    return insert("INSERT INTO charge_category (code, label, recoverable_default) VALUES (?1, ?2, ?3)", code,
                  "Catégorie " + code, recoverable);
  }
  // Every table's rows, to compare states.
  std::map<std::string, std::vector<std::string>> tables() {
    auto rows = table_rows(db());
    // EXPECT and not ASSERT, because a fatal assertion can be used only in a function returning
    // void. A failed read is reported and then yields an empty map.
    EXPECT_TRUE(rows.has_value());
    return rows ? *rows : std::map<std::string, std::vector<std::string>>{};
  }
  // A month's figures in cents: montant_locataire, total_du, total_percu, reste_a_charge, encours_cumule.
  std::string figures(std::int64_t locataire_id, const std::string& mois) {
    // Rounding to whole cents removes floating point noise before the comparison: a stored 500.33
    // comes out as 50033. Joining the five figures with slashes lets one assertion show the whole
    // month when it fails.
    return scalar<std::string>(
        "SELECT printf('%d/%d/%d/%d/%d', round(montant_locataire*100), round(total_du*100), "
        "round(total_percu*100), round(reste_a_charge*100), round(encours_cumule*100)) FROM loyer_mensuel "
        "WHERE locataire_id = " +
        std::to_string(locataire_id) + " AND mois = '" + mois + "'");
  }

  // The active owner, found in SetUp. Tenants are inserted under it and match_import is called
  // with it.
  std::int64_t owner = 0;

 private:
  // The TZ value from before the test; empty when the variable was not set.
  std::optional<std::string> saved_tz_;
};

// ---- reading labels and dates -----------------------------------------------------

TEST(BankMatchingText, MonthKeys) {
  struct Case {
    std::string label;
    std::string date;
    std::optional<std::string> key;
  };
  // A month word in the label takes precedence over the date's month, and the date then supplies
  // the year, moved by one when the two lie across New Year: "decembre" on 2025-01-03 is 2024-12,
  // "janvier" on 2024-12-28 is 2025-01. The word must start at a word boundary, so the "mai"
  // inside "domaine" does not count, but digits may follow it. Without a month word the date
  // decides alone, and it needs a four-digit year in ISO or day-first slash form.
  const std::vector<Case> cases = {
      {"loyer decembre", "2025-01-03", "2024-12"},
      {"loyer janvier", "2024-12-28", "2025-01"},
      {"loyer fevrier", "2024-02-10", "2024-02"},
      {"loyer fevrier", "bientot", "2031-02"},      // no date: the current year
      {"loyer juin mai", "2024-05-02", "2024-05"},  // the earlier month of the calendar
      {"virement domaine", "2024-03-15", "2024-03"},
      {"loyer mai2024", "2024-05-02", "2024-05"},
      {"virement", "5/3/2024", "2024-03"},
      {"virement", "15/11/2024", "2024-11"},
      {"virement", "2024/03/15", std::nullopt},
      {"virement", "15/03/24", std::nullopt},
      {"virement", "2024-13-01", std::nullopt},
      {"virement", "", std::nullopt},
      {"virement", "2024-0\xc3\xa9", std::nullopt},  // a cut inside a character
  };
  for (const auto& c : cases) {
    // 2031 is passed as the current year because no date in the table uses it. It can therefore
    // appear in a result only when the fallback was taken.
    EXPECT_EQ(matching_month_key(c.label, c.date, 2031), c.key) << c.label << " / " << c.date;
  }
}

// A charge word has to begin a word but need not end it: "assurance" is found in "assurances",
// while "eau" is not found in "bureau". Labels are folded first, so accents and capitals make no
// difference and the keyword comes back in its folded form.
TEST(BankMatchingText, ChargeWordsStartAWord) {
  EXPECT_EQ(charge_keyword_in(fold_accents("PRLV ASSURANCES MAAF")), "assurance");
  EXPECT_EQ(charge_keyword_in(fold_accents("ÉCHÉANCE PRÊT")), "echeance");
  EXPECT_EQ(charge_keyword_in(fold_accents("Facture EDF")), "edf");
  EXPECT_EQ(charge_keyword_in(fold_accents("CB BUREAU VALLEE")), std::nullopt);
  EXPECT_EQ(charge_keyword_in(fold_accents("PRLV EAU DE PARIS")), "eau");
  EXPECT_TRUE(has_rent_trigger("vir recu loyer"));
  // Two spaces break the phrase: the trigger is compared as written, without squeezing blanks.
  EXPECT_FALSE(has_rent_trigger("vir  recu"));
  // The key word is the first word of the name that is not a title. A name made of a title alone
  // gives an empty string, so a "mme" in a label cannot point to a tenant by itself.
  EXPECT_EQ(name_key_word("m. dupont"), "dupont");
  EXPECT_EQ(name_key_word("mme claire leroy"), "claire");
  EXPECT_EQ(name_key_word("mme"), "");
}

TEST(BankMatchingText, ScoreTable) {
  struct Case {
    std::string label;
    std::optional<std::string> key;
    std::string name;
    double due;
    double amount;
    int score;
  };
  // The amount gives 35 points up to 1 euro from the due, 25 up to 10, 10 up to 50, and takes 10
  // away beyond that, limits included. The month gives 40, the name's first word 40, and the whole
  // name brings the name part to 60. The first row is thus 40 + 60 + 35 = 135. For "lea" the first
  // word still counts, giving 40 - 10 = 30.
  const std::vector<Case> cases = {
      {"loyer decembre jean dupont", "2024-12", "jean dupont", 700, 700, 135},
      {"loyer jean", "2024-12", "jean dupont", 700, 760, 70},   // month 40 + first word 40, -10
      {"vir jean", std::nullopt, "jean dupont", 700, 640, 30},  // 40 - 10: accepted
      {"virement", std::nullopt, "jean dupont", 700, 699, 35},  // 1 euro exactly
      {"virement", std::nullopt, "jean dupont", 700, 698.99, 25},
      {"virement", std::nullopt, "jean dupont", 700, 690, 25},
      {"virement", std::nullopt, "jean dupont", 700, 689.99, 10},
      {"virement", std::nullopt, "jean dupont", 700, 650, 10},
      {"virement", std::nullopt, "jean dupont", 700, 649.99, -10},
      {"virement lea", std::nullopt, "lea", 700, 0, 30},  // 3 bytes: no whole-name points
  };
  for (const auto& c : cases) {
    const std::string word = name_key_word(c.name);
    // "2024-12" is the month being scored; the case's own key is compared with it. Dereferencing
    // the Money results relies on the table's amounts being convertible.
    EXPECT_EQ(rent_match_score(c.label, c.key, "2024-12", c.name, word, *Money::from_euros(c.due),
                               *Money::from_euros(c.amount)),
              c.score)
        << c.label << " " << c.amount;
  }
  // The tolerance is 1 euro on both sides, limits included: 699 and 701 still settle a due of 700.
  // One cent further, 698.99 is a partial payment and 701.01 a gap.
  EXPECT_EQ(rent_outcome(Money(), *Money::from_euros(699), *Money::from_euros(700)), "rent_paid");
  EXPECT_EQ(rent_outcome(Money(), *Money::from_euros(701), *Money::from_euros(700)), "rent_paid");
  EXPECT_EQ(rent_outcome(Money(), *Money::from_euros(698.99), *Money::from_euros(700)), "partial_payment");
  EXPECT_EQ(rent_outcome(Money(), *Money::from_euros(701.01), *Money::from_euros(700)), "rent_gap");
}

TEST(BankMatchingText, InvoiceDates) {
  struct Case {
    std::string date;
    std::optional<std::string> day;
  };
  // Stricter than the month key, because an invoice needs a real calendar day: 30 February and 31
  // April are refused although their month could be read. Surrounding blanks and a time after the
  // day are dropped, and 5/3/2024 is read day first and padded to 2024-03-05.
  const std::vector<Case> cases = {
      {"2024-03-15", "2024-03-15"}, {"2024-03-15T10:00", "2024-03-15"}, {"  2024-03-15 ", "2024-03-15"},
      {"5/3/2024", "2024-03-05"},   {"15/03/24", std::nullopt},         {"", std::nullopt},
      {"2024-02-30", std::nullopt}, {"31/4/2024", std::nullopt},        {"2024-0\xc3\xa9-15", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(expense_invoice_date(c.date), c.day) << c.date;
}

// ---- the automatic matching --------------------------------------------------------

TEST_F(BankMatchTest, EdgeCasesTable) {
  // The dues are chosen so that an amount alone can identify a tenant: 700, 500 and 1200 belong to
  // one tenant apiece, while Bernard and Petit share 900 to create a tie.
  const auto dupont = tenant("Jean Dupont", 650, 50);      // 700 due
  const auto leroy = tenant("Mme Claire Leroy", 480, 20);  // 500 due
  const auto durand = tenant("M. Durand", 1150, 50);       // 1200 due
  const auto bernard = tenant("Paul Bernard", 850, 50);    // 900 due
  const auto petit = tenant("Luc Petit", 850, 50);         // 900 due
  // May 2024 is there on purpose: if "DOMAINE" were read as containing "mai", the payment would
  // have a month to land on and the case would show it.
  for (const char* m : {"2024-05", "2024-11", "2024-12", "2025-01"}) month(dupont, m);
  for (const char* m : {"2024-12", "2025-01"}) month(leroy, m);
  month(durand, "2025-02");
  month(bernard, "2024-10");
  month(petit, "2024-10");
  const auto cat = category("ASS", 1);
  // The state that every case starts from and has to come back to. It is taken after the months
  // have been created.
  const auto base = tables();

  struct Case {
    std::string name;
    std::string rule;  // "keyword|target|type" of a rule made before the run, or empty
    Line line;
    std::string status;
    std::optional<std::string> paid;  // "tenant id/mois" of the month paid
    // Number of rows expected in charge_expense after the run.
    std::int64_t expenses;
  };
  // Builds the same "id/month" text as the query that reads the payment back.
  auto paid = [](std::int64_t id, const std::string& mois) { return std::to_string(id) + "/" + mois; };
  // Some results need a word. The 1195 credit is 5 euros below Durand's 1200, near enough to be
  // booked on amount alone but too far to settle. The 900 credit fits two tenants equally well, so
  // neither gets it. "M. MARTIN" shares just a title with "M. Durand" and finds nobody. A charge
  // debit with an unreadable date gets its status but no invoice. The caf rule decides before the
  // rent matching: Dupont's name and exact due are in the line, yet no payment is recorded.
  const std::vector<Case> cases = {
      {"name, trigger words",
       "",
       {"2025-01-05", "VIR RECU LOYER JEAN DUPONT", "700"},
       "rent_paid",
       paid(dupont, "2025-01"),
       0},
      {"december paid in January",
       "",
       {"2025-01-03", "LOYER DECEMBRE DUPONT", "700"},
       "rent_paid",
       paid(dupont, "2024-12"),
       0},
      {"domaine is not May",
       "",
       {"2024-12-10", "VIREMENT DOMAINE DUPONT", "700"},
       "rent_paid",
       paid(dupont, "2024-12"),
       0},
      {"amount only, one tenant", "", {"2025-03-02", "VIREMENT", "500"}, "rent_paid", paid(leroy, "2025-01"), 0},
      {"within 10 euros of one month, none of its month key",
       "",
       {"2025-06-05", "VIREMENT", "1195"},
       "partial_payment",
       paid(durand, "2025-02"),
       0},
      {"amount only, two tenants of equal rent",
       "",
       {"2024-10-05", "VIREMENT", "900"},
       "unrecognized",
       std::nullopt,
       0},
      {"a title is not a name", "", {"2025-03-01", "VIR M. MARTIN LOYER", "1234"}, "unrecognized", std::nullopt, 0},
      {"title and name", "", {"2025-02-01", "VIR M. DURAND LOYER", "1234"}, "rent_gap", paid(durand, "2025-02"), 0},
      {"1 euro short", "", {"2025-01-05", "LOYER DUPONT", "699"}, "rent_paid", paid(dupont, "2025-01"), 0},
      {"1 euro over", "", {"2025-01-05", "LOYER DUPONT", "701"}, "rent_paid", paid(dupont, "2025-01"), 0},
      {"1.01 short", "", {"2025-01-05", "LOYER DUPONT", "698,99"}, "partial_payment", paid(dupont, "2025-01"), 0},
      {"1.01 over", "", {"2025-01-05", "LOYER DUPONT", "701,01"}, "rent_gap", paid(dupont, "2025-01"), 0},
      {"bureau is not water", "", {"2024-12-03", "CB BUREAU VALLEE", "-35,5"}, "unrecognized", std::nullopt, 0},
      {"assurances", "", {"2024-12-03", "PRLV ASSURANCES MAAF", "-40"}, "charge_detected", std::nullopt, 1},
      {"charge debit with unreadable date", "", {"03/12/24", "PRLV EDF", "-40"}, "charge_detected", std::nullopt, 0},
      {"charge word on a credit", "", {"2024-12-03", "AVOIR EDF", "20"}, "unrecognized", std::nullopt, 0},
      {"a debit is never rent", "", {"2024-12-03", "LOYER DUPONT", "-700"}, "unrecognized", std::nullopt, 0},
      {"zero", "", {"2024-12-03", "VIREMENT LOYER DUPONT", "0"}, "unrecognized", std::nullopt, 0},
      {"rent_paid rule only sets the status",
       "caf|rent_paid|rent",
       {"2025-01-05", "VIR CAF LOYER DUPONT", "700"},
       "rent_paid",
       std::nullopt,
       0},
      {"charge rule on a credit",
       "Remboursement|charge_detected|charge",
       {"2024-12-03", "REMBOURSEMENT MAAF", "30"},
       "charge_detected",
       std::nullopt,
       0},
      {"charge rule on a debit",
       "spb|charge_detected|charge",
       {"2024-12-03", "PRLV SPB", "-30"},
       "charge_detected",
       std::nullopt,
       1},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rule_type;
    if (!c.rule.empty()) {
      // Splits "keyword|target|type" at its two bars. In "caf|rent_paid|rent" they stand at 3 and
      // 13, so the middle part starts at 4 and is 13 - 3 - 1 = 9 characters long.
      const auto first = c.rule.find('|');
      const auto second = c.rule.find('|', first + 1);
      rule_type = c.rule.substr(second + 1);
      // Charge rules alone receive the category; a rent rule is created without one.
      rule(c.rule.substr(0, first), c.rule.substr(first + 1, second - first - 1), rule_type,
           rule_type == "charge" ? std::optional<std::int64_t>(cat) : std::nullopt);
    }
    const auto import_id = import({c.line});
    const Json result = run(import_id);
    EXPECT_EQ(status_of(c.line.label), c.status);
    // matched_count covers everything the run handled, charges and rule hits included, and not
    // just rents that were booked. A line left unrecognized does not count.
    const bool handled = c.status != "unrecognized";
    EXPECT_EQ(result["matched_count"], handled ? 1 : 0);
    EXPECT_EQ(result["imported_count"], 1);
    // Two levels of result: the outer one says whether the query worked, the inner one is empty
    // when there is no payment. An expected std::nullopt therefore checks that nothing was booked.
    const auto match = db().query_optional<std::string>(R"sql(
      SELECT lm.locataire_id || '/' || lm.mois FROM payment_match pm JOIN loyer_mensuel lm ON lm.id = pm.loyer_id)sql");
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(*match, c.paid);
    EXPECT_EQ(count("charge_expense"), c.expenses);
    // A rule of type charge records an assignment with this note; the rent rule and the built-in
    // matching leave none.
    EXPECT_EQ(count("bank_txn_assignment WHERE note = 'Affecte par regle'"), rule_type == "charge" ? 1 : 0);
    // Back to the rents as they were.
    sql("DELETE FROM bank_txn_assignment");
    // The query above reads payment_match without naming a transaction, so removing the
    // transactions has to take their matches along, or the next case would see this case's
    // payment.
    sql("DELETE FROM bank_txn");
    sql("DELETE FROM bank_statement_import");
    sql("DELETE FROM charge_expense");
    sql("DELETE FROM bank_matching_rule");
    // Plain SQL resets just the paid amounts, the date and the means, which leaves the totals out
    // of step until the recompute on the next line.
    sql("UPDATE loyer_mensuel SET montant_locataire = 0, paiement_date = NULL, paiement_moyen = NULL");
    // "0000" sorts before any real month key, so the recompute covers the tenant's whole history,
    // including the running balance carried from month to month.
    for (auto id : {dupont, leroy, durand, bernard, petit}) ASSERT_TRUE(recompute_month_totals(db(), id, "0000"));
    // Proves that the clean-up worked, so a failure in a later case cannot come from what this one
    // left behind.
    EXPECT_EQ(tables()["loyer_mensuel"], base.at("loyer_mensuel"));
  }
}

TEST_F(BankMatchTest, PaymentsFollowTheLedgerToTheCent) {
  // Amounts with cents on both parts: 650.10 + 49.90 has to give exactly 700 and 480.33 + 20
  // exactly 500.33, or a full payment would leave a remainder.
  const auto dupont = tenant("Jean Dupont", 650.10, 49.90);  // 700 due
  const auto leroy = tenant("Claire Leroy", 480.33, 20);     // 500.33 due
  for (const char* m : {"2024-11", "2024-12", "2025-01"}) month(dupont, m);
  for (const char* m : {"2024-12", "2025-01"}) month(leroy, m);
  const auto import_id = import({{"2024-12-05", "VIR LOYER DECEMBRE JEAN DUPONT", "400"},
                                 {"2024-12-06", "VIR LEROY LOYER DECEMBRE", "500,33"},
                                 {"2024-12-20", "VIR LOYER DECEMBRE JEAN DUPONT", "300"}});
  EXPECT_EQ(run(import_id)["matched_count"], 3);
  // Two credits on one month: the second sees the first.
  EXPECT_EQ(status_of("VIR LEROY LOYER DECEMBRE"), "rent_paid");
  // 400 of 700 is a partial payment. The following 300 completes the month and is judged on the
  // total of 700, not as a 300 payment against 700.
  EXPECT_EQ(scalar<std::string>("SELECT group_concat(matched_status, ',') FROM bank_txn WHERE label LIKE '%DUPONT'"),
            "partial_payment,rent_paid");
  // December is settled, so 0 remains on it, but the running balance stays at 700 because November
  // was never paid. January adds its own 700 and reaches 1400. Leroy has no earlier month, so her
  // balance is 0 in December and 500.33 in January.
  EXPECT_EQ(figures(dupont, "2024-12"), "70000/70000/70000/0/70000");
  EXPECT_EQ(figures(dupont, "2025-01"), "0/70000/0/70000/140000");
  EXPECT_EQ(figures(leroy, "2024-12"), "50033/50033/50033/0/0");
  EXPECT_EQ(figures(leroy, "2025-01"), "0/50033/0/50033/50033");
  // The date is that of the first transfer. The second one, on 20 December, completes the amount
  // without moving it.
  EXPECT_EQ(
      scalar<std::string>("SELECT paiement_date || ' ' || paiement_moyen FROM loyer_mensuel WHERE locataire_id = " +
                          std::to_string(dupont) + " AND mois = '2024-12'"),
      "2024-12-05 virement");

  // The rent page writing the same amounts gives the same figures.
  const auto booked = tables()["loyer_mensuel"];
  // These calls clear the payment date and means, so the two updates below put back what the
  // booking had written. The comparison then bears on the amounts and the derived figures.
  month(dupont, "2024-12", 700);
  month(leroy, "2024-12", 500.33);
  sql("UPDATE loyer_mensuel SET paiement_date = '2024-12-05', paiement_moyen = 'virement' WHERE locataire_id = ?1 "
      "AND mois = '2024-12'",
      dupont);
  sql("UPDATE loyer_mensuel SET paiement_date = '2024-12-06', paiement_moyen = 'virement' WHERE locataire_id = ?1 "
      "AND mois = '2024-12'",
      leroy);
  EXPECT_EQ(tables()["loyer_mensuel"], booked);
}

// A month that had received nothing takes the transfer's date, whatever date
// it kept (an older version left today's); one already paid keeps its own.
TEST_F(BankMatchTest, ABookingDatesAMonthThatHadReceivedNothing) {
  // What the month had received and the date it held before the run, then the date expected after
  // a transfer of 300 on 2024-12-05.
  struct Case {
    double tenant_share, caf_share;
    std::optional<std::string> stored;
    std::string want;
  };
  // Whether the month had received something decides, and the CAF share counts as much as the
  // tenant's. An empty string is treated like NULL. The last row shows that a month already partly
  // paid but without a date still takes the transfer's.
  for (const auto& c : std::vector<Case>{{0, 0, std::nullopt, "2024-12-05"},
                                         {0, 0, "", "2024-12-05"},
                                         {0, 0, "2026-12-17", "2024-12-05"},
                                         {200, 0, "2024-12-01", "2024-12-01"},
                                         {0, 100, "2024-12-02", "2024-12-02"},
                                         {200, 0, std::nullopt, "2024-12-05"}}) {
    SCOPED_TRACE(c.stored.value_or("NULL") + " after " + std::to_string(c.tenant_share + c.caf_share));
    // Months go before tenants, and transactions before their import, so that no row is left
    // pointing at a deleted one.
    sql("DELETE FROM loyer_mensuel");
    sql("DELETE FROM bank_txn");
    sql("DELETE FROM bank_statement_import");
    sql("DELETE FROM locataire");
    const auto dupont = tenant("Jean Dupont", 650, 50);
    month(dupont, "2024-12");
    // No WHERE clause is needed, since the tables were emptied and this is the one month left.
    sql("UPDATE loyer_mensuel SET montant_locataire = ?1, montant_caf = ?2, paiement_date = ?3", c.tenant_share,
        c.caf_share, c.stored);
    // The shares were written behind the ledger's back. Recomputing brings the totals in line
    // before the run reads them.
    ASSERT_TRUE(recompute_month_totals(db(), dupont, "2024-12"));
    EXPECT_EQ(run(import({{"2024-12-05", "VIR LOYER DECEMBRE DUPONT", "300"}}))["matched_count"], 1);
    EXPECT_EQ(scalar<std::string>("SELECT paiement_date FROM loyer_mensuel"), c.want);
    // The transfer is added to what was there: 200 + 0 + 300 = 500. Whole euros are exact in a
    // double, so a plain equality will do.
    EXPECT_EQ(scalar<double>("SELECT total_percu FROM loyer_mensuel"), c.tenant_share + c.caf_share + 300);
  }
}

// A statement's day as banks write it becomes the month's payment day as the
// rent page stores it; a date that names no day gives the month no date, even
// one stored before the import refused such dates.
TEST_F(BankMatchTest, ABookedTransferDatesItsMonthOnlyWithARealDay) {
  struct Case {
    std::string txn_date, want;
    bool stored_before = false;  // written as an older version's import left it
  };
  // Slash, dot, ISO and date-time forms all end up as the same ISO day. The rows marked true hold
  // dates in a familiar shape that name no existing day, such as 31 November.
  for (const auto& c : std::vector<Case>{{"05/12/2024", "2024-12-05"},
                                         {"5/12/2024", "2024-12-05"},
                                         {"2024-12-05", "2024-12-05"},
                                         {"2024-12-05T09:30:00", "2024-12-05"},
                                         {"05.12.24", "2024-12-05"},
                                         {"5 décembre 2024", ""},
                                         {"31/11/2024", "", true},
                                         {"00/00/0000", "", true},
                                         {"2024-13-45", "", true}}) {
    SCOPED_TRACE(c.txn_date);
    sql("DELETE FROM loyer_mensuel");
    sql("DELETE FROM bank_txn");
    sql("DELETE FROM bank_statement_import");
    sql("DELETE FROM locataire");
    const auto dupont = tenant("Jean Dupont", 650, 50);
    month(dupont, "2024-12");
    std::int64_t import_id = 0;
    if (c.stored_before) {
      // A statement without lines supplies the import id, and the row is then inserted directly so
      // that its date does not pass through the import. The date doubles as the hash, and 70000
      // cents are the same 700 euros as in the other branch.
      import_id = import({});
      sql("INSERT INTO bank_txn (import_id, txn_date, label, reference, amount_cents, txn_hash) "
          "VALUES (?1, ?2, 'VIR LOYER DECEMBRE DUPONT', '', 70000, ?2)",
          import_id, c.txn_date);
    } else {
      import_id = import({{c.txn_date, "VIR LOYER DECEMBRE DUPONT", "700"}});
    }
    // An unusable date does not prevent the booking. The label still names the tenant and the
    // month, so the money is counted in full and just the payment date stays empty.
    EXPECT_EQ(run(import_id)["matched_count"], 1);
    EXPECT_EQ(scalar<std::string>("SELECT paiement_date FROM loyer_mensuel"), c.want);
    EXPECT_EQ(scalar<double>("SELECT total_percu FROM loyer_mensuel"), 700);
  }
}

// A transfer without a real day leaves its month dateless: the next transfer
// on it dates it, in the rent book as when reading everything again.
TEST_F(BankMatchTest, AMonthLeftWithoutADateTakesTheNextTransfersDay) {
  const auto dupont = tenant("Jean Dupont", 650, 50);
  month(dupont, "2024-12");
  const auto import_id = import({});
  // The two transfers add up to the due, 300 + 400 = 700. The first carries a day that does not
  // exist, so the second has to supply the date.
  sql("INSERT INTO bank_txn (import_id, txn_date, label, reference, amount_cents, txn_hash) VALUES "
      "(?1, '31/11/2024', 'VIR LOYER DECEMBRE DUPONT', '', 30000, 'a'), "
      "(?1, '20/12/2024', 'VIR LOYER DECEMBRE DUPONT', '', 40000, 'b')",
      import_id);
  for (const bool reread : {false, true}) {
    SCOPED_TRACE(reread ? "reading everything again" : "rent book");
    // The transaction is never committed. Leaving the loop body rolls it back, so the second mode
    // starts from the same unpaid month as the first.
    auto tx = db().begin_immediate();
    ASSERT_TRUE(tx.has_value());
    // Called directly because this option is chosen through MatchOptions. The caller supplies the
    // surrounding transaction, and the year is fixed so that the result does not depend on today's
    // date.
    auto done =
        match_import(db(), owner, import_id, MatchOptions{.current_year = 2024, .reread_each_transaction = reread});
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(done->result.matched_count, 2);
    // SQLite writes a REAL joined to text with its decimal, hence "700.0".
    EXPECT_EQ(scalar<std::string>("SELECT paiement_date || ' ' || total_percu FROM loyer_mensuel"), "2024-12-20 700.0");
  }
}

TEST_F(BankMatchTest, SecondRunChangesNothing) {
  const auto dupont = tenant("Jean Dupont", 650, 50);
  month(dupont, "2024-12");
  const auto import_id = import({{"2024-12-05", "VIR LOYER DUPONT", "400"},
                                 {"2024-12-06", "PRLV ASSURANCE PNO", "-42,5"},
                                 {"2024-12-07", "INCONNU", "12"}});
  // The partial rent and the insurance debit count; the unknown credit of 12 does not.
  EXPECT_EQ(run(import_id)["matched_count"], 2);
  EXPECT_EQ(status_of("VIR LOYER DUPONT"), "partial_payment");
  // The dump includes the times of writing, so the comparison further down would also catch a
  // second run that rewrote a row with the same content.
  const auto after_first = tables();
  const Json second = run(import_id);
  EXPECT_EQ(second["matched_count"], 0);
  // imported_count is the number of lines in the statement and does not depend on how many the run
  // still had to handle.
  EXPECT_EQ(second["imported_count"], 3);
  EXPECT_EQ(tables(), after_first);

  // A reset then a re-import of the same statement makes no second invoice.
  sql("DELETE FROM payment_match");
  ok("reset_bank_data");
  const auto again = import({{"2024-12-06", "PRLV ASSURANCE PNO", "-42,5"}});
  run(again);
  EXPECT_EQ(count("charge_expense"), 1);
}

TEST_F(BankMatchTest, FailureMidRunLeavesEverythingAsBefore) {
  const auto dupont = tenant("Jean Dupont", 650, 50);
  month(dupont, "2024-12");
  month(dupont, "2025-01");
  // The statement mixes two rents and a charge, so a run that kept its early writes would leave a
  // December payment or an invoice behind when January fails.
  const auto import_id = import({{"2024-12-05", "VIR LOYER DECEMBRE JEAN DUPONT", "700"},
                                 {"2024-12-06", "PRLV ASSURANCE PNO", "-42,5"},
                                 {"2025-01-05", "VIR LOYER JANVIER DUPONT", "700"}});
  // The trigger watches montant_locataire alone, so it fires when a payment is written to January
  // and not when that month's totals are merely recomputed after a December payment.
  sql(R"sql(CREATE TRIGGER fail_january BEFORE UPDATE OF montant_locataire ON loyer_mensuel
            WHEN NEW.mois = '2025-01' BEGIN SELECT RAISE(ABORT, 'panne simulee'); END)sql");
  // Taken after the import and the trigger, so that any difference can come only from the failed
  // run.
  const auto before = tables();
  EXPECT_NE(err("auto_match_bank_transactions", {{"importId", import_id}}).find("panne simulee"), std::string::npos);
  EXPECT_EQ(tables(), before);
}

TEST_F(BankMatchTest, CachedRunEqualsRereadingEachTransaction) {
  const auto a = tenant("Jean Dupont", 650, 50);
  const auto b = tenant("Claire Leroy", 450, 50);
  for (const char* m : {"2024-10", "2024-11", "2024-12"}) {
    month(a, m);
    month(b, m);
  }
  rule("SPB", "charge_detected", "charge");
  // Chosen so that lines depend on earlier ones: two halves of 350 on the same month, a transfer
  // in November that names October, bare credits that can be placed by amount alone, and 1000 from
  // a tenant who owes 500. A run keeping outdated figures in memory would judge some of these
  // differently.
  const auto import_id = import({{"2024-10-05", "VIR LOYER DUPONT", "350"},
                                 {"2024-10-06", "VIRement", "500"},
                                 {"2024-10-07", "VIR LOYER DUPONT", "350"},
                                 {"2024-11-05", "VIR LOYER DUPONT OCTOBRE", "700"},
                                 {"2024-11-05", "VIRement", "700"},
                                 {"2024-11-05", "VIRement", "500"},
                                 {"2024-11-05", "PRLV SPB", "-12"},
                                 {"2024-12-05", "VIR LEROY", "1000"}});
  // Runs the matching in its own transaction and returns the resulting tables. They are read
  // before the rollback, on the same connection, so the uncommitted writes are visible.
  auto match_with = [&](bool reread) {
    auto tx = db().begin_immediate();
    EXPECT_TRUE(tx.has_value());
    auto done =
        match_import(db(), owner, import_id, MatchOptions{.current_year = 2024, .reread_each_transaction = reread});
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error());
    // The two runs may fall on either side of a second: their times are left out.
    const std::regex timestamp("'\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}'");
    auto rows = tables();
    for (auto& [table, lines] : rows) {
      // The quotes belong to the pattern because the dump shows text values quoted. Only a full
      // date and time is replaced, so payment dates and month keys still take part in the
      // comparison.
      for (auto& line : lines) line = std::regex_replace(line, timestamp, "'…'");
    }
    return rows;  // rolled back when tx goes
  };
  const auto cached = match_with(false);
  const auto reread = match_with(true);
  EXPECT_EQ(cached, reread);
  // Guards against a pass in which both runs booked nothing.
  EXPECT_NE(cached.at("payment_match").size(), 0U);
}

// The rent book against reading every month again for each transaction, on
// statements drawn at random over tenants whose names hold one another
// ("Petit", "Petitjean"), share rents, have titles only, stale or derived
// figures, CAF shares, expense lines and overpaid months: every table the same.
TEST_F(BankMatchTest, TheRentBookMatchesAsReadingEverythingAgain) {
  // The two Paul Bernards can be told apart neither by name nor by label, so their lines test
  // ties. "Eve" and "Ève Durand" become alike once folded.
  const std::vector<std::string> names = {"Jean Dupont", "Marie Dupontel",  "Luc Petit",    "Petitjean Luc",
                                          "Madame",      "M. Leroy",        "Leroy Martin", "Ève Durand",
                                          "Eve",         "Anne-Marie Roux", "Roux",         "Paul Bernard",
                                          "Paul Bernard"};
  // 649.5, 650 and 650.5 lie within the 1 euro tolerance of one another, so an amount often fits
  // several tenants. 650 is listed twice to be drawn more often.
  const std::vector<double> rents = {650, 650, 700, 650.5, 649.5, 1200, 480.33, 640};
  const std::vector<std::string> words = {"VIR",    "VIREMENT", "LOYER",  "RECU", "MARS",  "AVRIL",  "MAI", "JUIN",
                                          "DUPONT", "PETIT",    "LEROY",  "ROUX", "EVE",   "DURAND", "M.",  "MADAME",
                                          "PAUL",   "BERNARD",  "MARTIN", "LUC",  "MARIE", "CAF",    "XYZ"};
  // Fixed seeds make the draws repeatable with a given standard library, and the trace names the
  // seed to rerun when a case fails.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    sql("DELETE FROM payment_match");
    sql("DELETE FROM bank_txn");
    sql("DELETE FROM bank_statement_import");
    sql("DELETE FROM depense");
    sql("DELETE FROM loyer_mensuel");
    sql("DELETE FROM locataire");
    std::mt19937 random(seed);
    // Both bounds are included. Each call advances the shared generator, so adding or moving a
    // call changes all the data drawn after it.
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<std::int64_t> ids;
    for (const auto& nom : names) {
      const double rent = rents[static_cast<std::size_t>(pick(0, static_cast<int>(rents.size()) - 1))];
      // The drawn rent is the total due; 50 of it is entered as charges.
      ids.push_back(tenant(nom, rent - 50, 50));
    }
    for (const auto id : ids) {
      for (const char* mois : {"2024-03", "2024-04", "2024-05", "2024-06"}) {
        // About one month in five is missing, so a label may name a month that the tenant does not
        // have.
        if (pick(0, 4) == 0) continue;
        // One month in four starts with 0 to 800 euros already received, which can be more than
        // the due.
        month(id, mois, pick(0, 3) == 0 ? pick(0, 800) : 0);
        if (pick(0, 5) == 0) {
          ok("upsert_depense", {{"form", {{"locataire_id", id}, {"mois", mois}, {"label", "Eau"}, {"montant", 12.5}}}});
        }
        // Written by plain SQL, so the share is there but the month's totals do not include it
        // yet.
        if (pick(0, 6) == 0)
          sql("UPDATE loyer_mensuel SET montant_caf = 100 WHERE locataire_id = ?1 AND mois = ?2", id, mois);
        // Figures as an older version left them, which the ledger puts right once it passes.
        if (pick(0, 6) == 0)
          sql("UPDATE loyer_mensuel SET total_du = 640 WHERE locataire_id = ?1 AND mois = ?2", id, mois);
      }
      // Makes the month's own rent differ from the tenant's current one, so a run that read the
      // due from the tenant instead of the month would stand out.
      if (pick(0, 3) == 0) sql("UPDATE loyer_mensuel SET loyer_du = loyer_du + 10 WHERE locataire_id = ?1", id);
    }
    // Most lines pay a tenant's month, named by a word of its name, some in
    // part or twice; the others are words drawn at random.
    const std::vector<std::string> months = {"MARS", "AVRIL", "MAI", "JUIN"};
    // In cents, spread over the score's steps: 0.50 is within the tolerance, 5 euros within 10, 30
    // within 50, and 90 beyond. -30000 makes a part payment 300 euros short. The three zeros make
    // an exact amount more likely.
    const std::vector<int> gaps = {0, 0, 0, 50, -50, 500, -500, 3000, -3000, 9000, -30000};
    std::vector<Line> lines;
    for (int i = 0; i < 80; ++i) {
      std::string label;
      double amount = 0;
      if (pick(0, 9) < 7) {
        const auto t = static_cast<std::size_t>(pick(0, static_cast<int>(names.size()) - 1));
        const std::string folded = fold_accents(names[t]);
        std::vector<std::string> parts;
        // Splits the folded name at spaces. For "luc petit" the first pass ends at 3 and takes
        // "luc"; the next starts at 4, finds no space and takes the rest up to 9; from then
        // becomes 10 and the loop stops. std::min turns the "not found" value into the end of the
        // string.
        for (std::size_t from = 0, to = 0; from <= folded.size(); from = to + 1) {
          to = std::min(folded.find(' ', from), folded.size());
          parts.push_back(folded.substr(from, to - from));
        }
        // About one label in four names no month, so the date has to supply it. The name part may
        // be a bare title such as "m." or a word shared by several tenants.
        label = std::string(pick(0, 1) == 0 ? "VIR LOYER " : "VIREMENT ") +
                (pick(0, 3) == 0 ? "" : months[static_cast<std::size_t>(pick(0, 3))] + " ") +
                parts[static_cast<std::size_t>(pick(0, static_cast<int>(parts.size()) - 1))];
        amount = scalar<double>("SELECT loyer + charges FROM locataire WHERE id = " + std::to_string(ids[t])) +
                 gaps[static_cast<std::size_t>(pick(0, static_cast<int>(gaps.size()) - 1))] / 100.0;
      } else {
        for (int w = pick(1, 5); w > 0; --w) {
          // 22 is the last index of words, so it has to change along with that list.
          label += (label.empty() ? "" : " ") + words[static_cast<std::size_t>(pick(0, 22))];
        }
        const double rent = rents[static_cast<std::size_t>(pick(0, static_cast<int>(rents.size()) - 1))];
        // One amount in three is exactly a rent from the list; the others stray by up to 60 euros
        // either way, past the last step of the score. One in ten is then turned into a debit.
        amount = pick(0, 2) == 0 ? rent : rent + pick(-6000, 6000) / 100.0;
        if (pick(0, 9) == 0) amount = -amount;
      }
      // Months 1 to 9 go beyond the months created, March to June, on both sides. A single digit
      // keeps the padded date valid without further formatting.
      lines.push_back({"2024-0" + std::to_string(pick(1, 9)) + "-0" + std::to_string(pick(1, 9)), label,
                       fmt::format("{:.2f}", amount)});
    }
    const auto import_id = import(lines);
    auto match_with = [&](bool reread) {
      auto tx = db().begin_immediate();
      EXPECT_TRUE(tx.has_value());
      auto done =
          match_import(db(), owner, import_id, MatchOptions{.current_year = 2024, .reread_each_transaction = reread});
      EXPECT_TRUE(done.has_value()) << (done ? "" : done.error());
      // Times of day are the one thing two runs may not share.
      sql("UPDATE payment_match SET validated_at = NULL");
      sql("UPDATE charge_expense SET created_at = ''");
      auto rows = tables();
      // The function's own results are added as two extra entries beside the real tables. One
      // comparison then also covers which months were reported as settled, their order, and the
      // count.
      rows["settled"] = {};
      if (done) {
        for (const auto& [id, mois] : done->settled) rows["settled"].push_back(std::to_string(id) + "/" + mois);
        rows["matched"] = {std::to_string(done->result.matched_count)};
      }
      return rows;  // rolled back when tx goes
    };
    const auto booked = match_with(false);
    EXPECT_EQ(booked, match_with(true));
    EXPECT_NE(booked.at("payment_match").size(), 0U);
  }
}

TEST_F(BankMatchTest, SettledMonthsGetTheirReceiptOnce) {
  sql("INSERT INTO bailleur (nom, adresse, codepostal, ville, owner_id) VALUES ('Anne Bailleur', '1 rue Haute', "
      "'75001', 'Paris', ?1)",
      owner);
  const auto a = tenant("Jean Dupont", 650, 50);
  const auto b = tenant("Claire Leroy", 450, 50);
  month(a, "2024-12");
  month(b, "2024-12");
  // Leroy's month already has a receipt in another state and with a file, so the run meets one
  // tenant without a receipt and one whose receipt must not be replaced.
  sql("INSERT INTO quittance (locataire_id, mois, etat_id, pdf_path, owner_id) VALUES (?1, '2024-12', 3, '/x.pdf', ?2)",
      b, owner);
  const auto import_id = import({{"2024-12-05", "VIR LOYER DUPONT", "700"}, {"2024-12-05", "VIR LOYER LEROY", "500"}});
  EXPECT_EQ(run(import_id)["matched_count"], 2);
  // Both months are paid in full, and Dupont's gets exactly one new receipt, in state 2.
  EXPECT_EQ(count("quittance WHERE locataire_id = " + std::to_string(a) + " AND etat_id = 2"), 1);
  // A sent receipt stays as it is.
  EXPECT_EQ(scalar<std::string>("SELECT etat_id || pdf_path FROM quittance WHERE locataire_id = " + std::to_string(b)),
            "3/x.pdf");
}

// ---- charge invoices, detail, manual assignment -------------------------------------

TEST_F(BankMatchTest, ManualChargeAssignmentsMakeOneInvoice) {
  const auto building = add_building("Les Tilleuls", owner);
  const auto lot = add_lot(building, "A1", owner);
  struct Case {
    std::int64_t recoverable;
    double ratio;
  };
  // A category's default of 1 gives a recoverable ratio of 1; both 0 and 2 give 0. The value is
  // therefore not copied or used as a plain true or false.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}}) {
    const auto cat = category("C" + std::to_string(c.recoverable), c.recoverable);
    const std::string label = "PRLV FACTURE " + std::to_string(c.recoverable);
    import({{ "2024-03-15T10:00", label, "-123,45" }});
    const auto txn = scalar<std::int64_t>("SELECT id FROM bank_txn WHERE label = '" + label + "'");
    const Json args = {{"txnId", txn},    {"locataireId", nullptr},    {"lotId", lot}, {"chargeCategoryId", cat},
                       {"note", nullptr}, {"assignmentType", "charge"}};
    // The same assignment is sent twice on purpose: the second call has to find the invoice made
    // by the first instead of adding another.
    ok("assign_bank_transaction_manual", args);
    ok("assign_bank_transaction_manual", args);
    EXPECT_EQ(count("charge_expense WHERE category_id = " + std::to_string(cat)), 1);
    // Shows where the invoice's fields come from: the label becomes the supplier, the time is cut
    // from the date, the debit of -123.45 becomes a positive amount, and the building is found
    // through the lot.
    EXPECT_EQ(scalar<std::string>("SELECT printf('%s|%s|%.2f|%g|%d', supplier_name, invoice_date, amount, "
                                  "recoverable_ratio, building_id) FROM charge_expense WHERE category_id = " +
                                  std::to_string(cat)),
              label + "|2024-03-15|123.45|" + (c.ratio == 0 ? "0" : "1") + "|" + std::to_string(building));
    EXPECT_EQ(status_of(label), "charge_detected");
  }
  // Six calls leave three rows, so a transaction holds one assignment and a repeat replaces it.
  EXPECT_EQ(count("bank_txn_assignment"), 3);
}

TEST_F(BankMatchTest, ManualAssignmentRefusalsWriteNothing) {
  const auto other = add_owner("SCI Voisine");
  // This tenant and the lot below exist but belong to another owner. The refusals therefore test
  // the owner filter and not a missing row.
  const auto foreign_tenant = insert("INSERT INTO locataire (nom, owner_id) VALUES ('Autre', ?1)", other);
  const auto foreign_lot = add_lot(add_building("Ailleurs", other), "Z9", other);
  const auto cat = category("ASS", 1);
  import({{"15/03/24", "PRLV ASSURANCE", "-40"}, { "2024-03-15", "VIR LOYER", "700" }});
  const auto debit = scalar<std::int64_t>("SELECT id FROM bank_txn WHERE label = 'PRLV ASSURANCE'");
  const auto credit = scalar<std::int64_t>("SELECT id FROM bank_txn WHERE label = 'VIR LOYER'");
  // Tenant and lot are passed as Json so that a case can give either an id or null.
  auto args = [&](std::int64_t txn, Json tenant_id, Json lot_id, std::string type) {
    return Json{{"txnId", txn}, {"locataireId", tenant_id}, {"lotId", lot_id}, {"chargeCategoryId", cat},
                {"note", "n"},  {"assignmentType", type}};
  };
  const auto before = snapshot();
  // The automatic run marks such a debit as a charge without an invoice; the manual charge
  // assignment refuses it altogether, since it has no day to put on the invoice.
  EXPECT_EQ(err("assign_bank_transaction_manual", args(debit, nullptr, nullptr, "charge")),
            "Date de transaction illisible : 15/03/24.");
  EXPECT_EQ(err("assign_bank_transaction_manual", args(credit, foreign_tenant, nullptr, "rent")),
            "Locataire introuvable pour le bailleur actif.");
  EXPECT_EQ(err("assign_bank_transaction_manual", args(credit, nullptr, foreign_lot, "other")),
            "Lot introuvable pour le bailleur actif.");
  EXPECT_EQ(err("assign_bank_transaction_manual", args(9999, nullptr, nullptr, "other")),
            "Transaction bancaire introuvable.");
  EXPECT_EQ(snapshot(), before);

  // A rent assignment records no payment; a null kind is "other".
  const auto mine = tenant("Jean Dupont", 650, 50);
  month(mine, "2024-03");
  const auto months = tables()["loyer_mensuel"];
  ok("assign_bank_transaction_manual", args(credit, mine, nullptr, "rent"));
  EXPECT_EQ(status_of("VIR LOYER"), "rent_paid");
  EXPECT_EQ(tables()["loyer_mensuel"], months);
  EXPECT_EQ(count("payment_match"), 0);
  // The same transaction is assigned again with everything null. The earlier rent assignment is
  // replaced, its note "n" becomes an empty string, and the status follows the new kind.
  ok("assign_bank_transaction_manual", {{"txnId", credit},
                                        {"locataireId", nullptr},
                                        {"lotId", nullptr},
                                        {"chargeCategoryId", nullptr},
                                        {"note", nullptr},
                                        {"assignmentType", nullptr}});
  EXPECT_EQ(status_of("VIR LOYER"), "matched_manual");
  EXPECT_EQ(scalar<std::string>("SELECT assignment_type || '|' || note FROM bank_txn_assignment"), "other|");
}

TEST_F(BankMatchTest, DetailReasonsAndLinks) {
  // The last three entries fall through to the general text. "Ignored" with a capital is among
  // them, so statuses are compared with their exact case.
  const std::vector<std::pair<std::string, std::string>> reasons = {
      {"rent_paid", "Rapprochement loyer detecte (locataire + mois + montant)."},
      {"partial_payment", "Paiement partiel detecte: le montant recu reste inferieur au montant attendu."},
      {"rent_gap", "Ecart de montant detecte: le montant recu est superieur au montant attendu."},
      {"matched_manual", "Association manuelle enregistree par l'utilisateur."},
      {"charge_detected", "Mots-cles de charge detectes dans le libelle ou via regle active."},
      {"duplicate", "Transaction en doublon detectee via empreinte unique."},
      {"ignored", "Transaction explicitement ignoree."},
      {"matched", "Rapprochement historique sur montant."},
      {"unrecognized", "Aucun rapprochement automatique pertinent."},
      {"unmatched", "Transaction a verifier manuellement."},
      {"partial", "Transaction a verifier manuellement."},
      {"Ignored", "Transaction a verifier manuellement."},
  };
  import({{ "2024-12-01", "LIGNE", "1" }});
  const auto txn = scalar<std::int64_t>("SELECT id FROM bank_txn");
  for (const auto& [status, reason] : reasons) {
    ok("set_bank_transaction_status", {{"txnId", txn}, {"matchedStatus", status}});
    const Json detail = ok("get_bank_transaction_detail", {{"txnId", txn}});
    EXPECT_EQ(detail["matched_status"], status);
    EXPECT_EQ(detail["reason"], reason);
  }
  EXPECT_EQ(err("set_bank_transaction_status", {{"txnId", 9999}, {"matchedStatus", "ignored"}}),
            "Transaction bancaire introuvable.");
  EXPECT_EQ(err("get_bank_transaction_detail", {{"txnId", 9999}}), "Transaction bancaire introuvable.");
  // The text pins the order of the keys and the nulls as well as the values. The status is still
  // "Ignored" because that is the last one set by the loop.
  EXPECT_EQ(ok("get_bank_transaction_detail", {{"txnId", txn}}).dump(),
            R"({"txn_id":1,"txn_date":"2024-12-01","label":"LIGNE","reference":"","amount_cents":100,)"
            R"("matched_status":"Ignored","reason":"Transaction a verifier manuellement.","locataire_nom":null,)"
            R"("mois":null,"lot_reference":null,"charge_category":null,"assignment_note":null})");

  // A payment match: tenant, month, and the tenant's lot (none here).
  const auto dupont = tenant("Jean Dupont", 650, 50);
  month(dupont, "2024-11");
  // Two unpaid months of the same amount: the label names none, so the transaction's date has to
  // choose December.
  month(dupont, "2024-12");
  const auto paid = import({{"2024-12-05", "VIR LOYER DUPONT", "700"}});
  run(paid);
  const auto paid_txn = scalar<std::int64_t>("SELECT id FROM bank_txn WHERE label = 'VIR LOYER DUPONT'");
  Json detail = ok("get_bank_transaction_detail", {{"txnId", paid_txn}});
  EXPECT_EQ(detail["locataire_nom"], "Jean Dupont");
  EXPECT_EQ(detail["mois"], "2024-12");
  EXPECT_TRUE(detail["lot_reference"].is_null());
  EXPECT_TRUE(detail["assignment_note"].is_null());
  // A deleted month leaves its match unshown.
  sql("DELETE FROM loyer_mensuel WHERE mois = '2024-12'");
  detail = ok("get_bank_transaction_detail", {{"txnId", paid_txn}});
  EXPECT_TRUE(detail["locataire_nom"].is_null());

  // A manual assignment: its month is the transaction's own, not today's.
  const auto lot = add_lot(add_building("Les Tilleuls", owner), "B2", owner);
  const auto cat = category("ENT", 1);
  ok("assign_bank_transaction_manual", {{"txnId", paid_txn},
                                        {"locataireId", dupont},
                                        {"lotId", lot},
                                        {"chargeCategoryId", cat},
                                        {"note", "Rappel"},
                                        {"assignmentType", "rent"}});
  // The month deleted above is created again, now unpaid. The detail takes tenant and lot from the
  // assignment, so it does not need a payment on that month.
  month(dupont, "2024-12");
  detail = ok("get_bank_transaction_detail", {{"txnId", paid_txn}});
  EXPECT_EQ(detail["locataire_nom"], "Jean Dupont");
  EXPECT_EQ(detail["mois"], "2024-12");
  EXPECT_EQ(detail["lot_reference"], "B2");
  EXPECT_EQ(detail["charge_category"], "Catégorie ENT");
  EXPECT_EQ(detail["assignment_note"], "Rappel");

  // An assignment made by a rule: no tenant, the rule's note, and the match is not shown.
  rule("LOYER", "matched_manual", "charge", cat);
  // A handled transaction is passed over by a new run, so it is set back to unmatched and its
  // payment removed before the rule can apply.
  ok("set_bank_transaction_status", {{"txnId", paid_txn}, {"matchedStatus", "unmatched"}});
  sql("DELETE FROM payment_match");
  run(paid);
  detail = ok("get_bank_transaction_detail", {{"txnId", paid_txn}});
  EXPECT_EQ(detail["matched_status"], "matched_manual");
  EXPECT_EQ(detail["locataire_nom"], "Jean Dupont");  // the rule keeps tenant and lot
  // The rule writes over the existing assignment: its note takes the place of "Rappel" while the
  // tenant chosen by hand remains.
  EXPECT_EQ(detail["assignment_note"], "Affecte par regle");
}

// ---- rules ---------------------------------------------------------------------------

TEST_F(BankMatchTest, RuleCases) {
  // Blanks around the keyword and the target status are trimmed before storing, and a null type
  // becomes "other". The rule starts active.
  ok("create_bank_matching_rule", {{"keyword", "  ASSURANCE PNO  "},
                                   {"targetStatus", " charge_detected"},
                                   {"assignmentType", nullptr},
                                   {"chargeCategoryId", nullptr}});
  EXPECT_EQ(scalar<std::string>("SELECT keyword || '|' || target_status || '|' || assignment_type || '|' || active "
                                "FROM bank_matching_rule"),
            "ASSURANCE PNO|charge_detected|other|1");
  const auto before = snapshot();
  // A rule is identified by its keyword and target status together. A different assignment type
  // does not make it a new one.
  EXPECT_EQ(err("create_bank_matching_rule", {{"keyword", "ASSURANCE PNO"},
                                              {"targetStatus", "charge_detected"},
                                              {"assignmentType", "charge"},
                                              {"chargeCategoryId", nullptr}}),
            "Cette règle existe déjà.");
  // Blank, or made only of characters that are never drawn: nothing to look for.
  for (const std::string keyword : {" \t ", "\u200B", " \u200B\u00AD\u2060 ", "\uFEFF\u200D\uFE0F"}) {
    SCOPED_TRACE(keyword);
    EXPECT_EQ(err("create_bank_matching_rule", {{"keyword", keyword},
                                                {"targetStatus", "ignored"},
                                                {"assignmentType", "other"},
                                                {"chargeCategoryId", nullptr}}),
              "Le mot-clé de la règle est vide.");
  }
  EXPECT_EQ(snapshot(), before);

  // The same keyword is accepted here because the target status differs. This gives two rules that
  // both fit one label, which the end of the test relies on.
  ok("create_bank_matching_rule", {{"keyword", "ASSURANCE PNO"},
                                   {"targetStatus", "ignored"},
                                   {"assignmentType", " rent "},
                                   {"chargeCategoryId", nullptr}});
  ok("create_bank_matching_rule", {{"keyword", "EDF"},
                                   {"targetStatus", "charge_detected"},
                                   {"assignmentType", "charge"},
                                   {"chargeCategoryId", nullptr}});
  EXPECT_EQ(scalar<std::string>("SELECT assignment_type FROM bank_matching_rule WHERE id = 2"), " rent ");

  // Deactivated, the newest rule goes last.
  ok("update_bank_matching_rule", {{"ruleId", 3},
                                   {"keyword", "EDF"},
                                   {"targetStatus", "charge_detected"},
                                   {"assignmentType", " charge "},
                                   {"chargeCategoryId", nullptr},
                                   {"active", false}});
  const Json rules = ok("list_bank_matching_rules");
  ASSERT_EQ(rules.size(), 3U);
  // Active rules come first, newest id at the top, so 2 stands before 1. Rule 3 has the highest id
  // but is inactive and goes last.
  EXPECT_EQ(rules[0]["id"], 2);
  EXPECT_EQ(rules[1]["id"], 1);
  EXPECT_EQ(rules[2]["id"], 3);
  EXPECT_EQ(rules[2]["active"], false);
  EXPECT_EQ(rules[2]["assignment_type"], "charge");

  const auto kept = snapshot();
  // Once trimmed, the keyword and status equal those of rule 2. On update the clash is reported by
  // the database's own constraint message, unlike the worded refusal on creation, so the test
  // looks for it inside the error.
  EXPECT_NE(err("update_bank_matching_rule", {{"ruleId", 3},
                                              {"keyword", " ASSURANCE PNO "},
                                              {"targetStatus", "ignored"},
                                              {"assignmentType", "other"},
                                              {"chargeCategoryId", nullptr},
                                              {"active", true}})
                .find("UNIQUE constraint failed: bank_matching_rule.keyword, bank_matching_rule.target_status"),
            std::string::npos);
  EXPECT_EQ(err("update_bank_matching_rule", {{"ruleId", 99},
                                              {"keyword", "X"},
                                              {"targetStatus", "ignored"},
                                              {"assignmentType", "other"},
                                              {"chargeCategoryId", nullptr},
                                              {"active", true}}),
            "Règle introuvable.");
  for (const std::string keyword : {"", "\u200B\u200C"}) {
    SCOPED_TRACE(keyword);
    EXPECT_EQ(err("update_bank_matching_rule", {{"ruleId", 3},
                                                {"keyword", keyword},
                                                {"targetStatus", "ignored"},
                                                {"assignmentType", "other"},
                                                {"chargeCategoryId", nullptr},
                                                {"active", true}}),
              "Le mot-clé de la règle est vide.");
  }
  EXPECT_EQ(snapshot(), kept);

  // A deactivated rule no longer applies; an active one does, folded.
  const auto import_id = import({{"2024-12-03", "Prlv Électricité EDF", "-10"}, {"2024-12-04", "assurance pno", "-5"}});
  run(import_id);
  // With rule 3 switched off, the status comes from the built-in charge word "edf" found in the
  // folded label.
  EXPECT_EQ(status_of("Prlv Électricité EDF"), "charge_detected");
  EXPECT_EQ(status_of("assurance pno"), "charge_detected");  // the first active rule by id
}

}  // namespace
}  // namespace fw::test
