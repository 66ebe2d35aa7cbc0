// Bank statements: the import of a normalised statement (exact cents, refused
// lines, impossible dates and amounts, the duplicate key, one transaction), the
// lists, the reset and its refusal, label folding, and the references of the
// bank tables.

#include "commands/bank.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/bank_statement.hpp"
#include "support/test_support.hpp"
#include "util/folding.hpp"

namespace fw::test {
namespace {

// The import drops the first line of a statement whatever it holds, so every text needs one.
// Numbers in `rejected_lines` count from 1 at the line after it.
constexpr std::string_view kHeader = "date;libellé;référence;montant\n";

// Ends each line with a newline. An empty string in `lines` thus becomes an empty line with a
// number of its own, while the newline at the very end adds no further line.
std::string statement(const std::vector<std::string>& lines) {
  std::string text(kHeader);
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// The tests compare ids such as 1 and 2 literally, so each one counts on starting from empty bank
// tables.
class BankTest : public AppFixture {
 protected:
  // Goes through `ok`, so it suits only imports that must succeed; the refused ones call `err`
  // directly. Calls that leave out `account` all share one account.
  Json import(const std::string& content, const std::string& account = "Compte principal") {
    return ok("import_bank_csv", {{"accountLabel", account}, {"csvContent", content}});
  }
  // Two levels of result: the outer one says whether the query ran, and a failure there is
  // reported here; the inner one is empty when no row has the label. Callers must use a label that
  // occurs once.
  std::optional<std::int64_t> cents_of(const std::string& label) {
    auto value = db().query_optional<std::int64_t>("SELECT amount_cents FROM bank_txn WHERE label = ?1", label);
    EXPECT_TRUE(value.has_value());
    return value ? *value : std::nullopt;
  }
  // The landlord of the rows below, made on first use.
  std::int64_t landlord() {
    // The owner row is inserted only when a test asks for it, then kept so that tenants, rent
    // months and lots of one test share the same owner.
    if (!landlord_) landlord_ = add_owner("SCI Bank");
    return *landlord_;
  }
  // Returns the new row's id, which the tests store as `loyer_id` in `payment_match`. The amount
  // of 500 is arbitrary: no assertion here reads it.
  std::int64_t add_rent_month(std::int64_t locataire_id, const std::string& mois) {
    return insert(
        "INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, owner_id) VALUES (?1, ?2, 500, ?3)",
        locataire_id, mois, landlord());
  }
  std::int64_t add_tenant(const std::string& nom, std::optional<std::int64_t> lot_id = std::nullopt) {
    return insert("INSERT INTO locataire (nom, lot_id, owner_id) VALUES (?1, ?2, ?3)", nom, lot_id, landlord());
  }
  // Empty until `landlord()` has run; read it through that method, never directly.
  std::optional<std::int64_t> landlord_;
};

TEST_F(BankTest, WorkedExampleStoresTheLineWithItsKey) {
  // `-42,5` has one decimal, which counts as tenths: 42 * 100 + 50 = 4250, then the sign.
  // Comparing the dumped text also fixes the order of the result's keys and rules out extra ones.
  const Json result = import(statement({"05/03/2024;PRLV ASSURANCE PNO;;-42,5"}));
  EXPECT_EQ(result.dump(),
            R"({"import_id":1,"imported_count":1,"matched_count":0,"duplicate_count":0,"rejected_lines":[]})");
  const auto stored =
      db().query_one<std::tuple<std::string, std::string, std::string, std::int64_t, std::string, std::string>>(
          "SELECT txn_date, label, reference, amount_cents, txn_hash, matched_status FROM bank_txn");
  ASSERT_TRUE(stored.has_value()) << stored.error();
  // The key is date, label, reference and cents joined by bars. The empty reference keeps its
  // place, hence the two bars in a row before `-4250`.
  EXPECT_EQ(*stored, std::make_tuple(std::string("05/03/2024"), std::string("PRLV ASSURANCE PNO"), std::string(),
                                     std::int64_t{-4250}, std::string("05/03/2024|PRLV ASSURANCE PNO||-4250"),
                                     std::string("unmatched")));
  EXPECT_EQ(scalar<std::int64_t>("SELECT row_count FROM bank_statement_import WHERE id = 1"), 1);
  EXPECT_EQ(scalar<std::string>("SELECT file_name || '/' || status FROM bank_statement_import"), "manual_csv/imported");
}

// Each text is checked twice, by the parser alone and then through the whole import, so the
// command cannot treat an amount differently from `parse_statement_cents`.
TEST_F(BankTest, AmountsReadExactlyFromTheirDecimalText) {
  struct Case {
    std::string_view text;
    // Empty means the text must be refused, which differs from an accepted zero such as `-0`.
    std::optional<std::int64_t> cents;
  };
  // The limit is 9007199254740991 cents, or 2^53 - 1, the end of the range in which a double holds
  // each integer exactly; one cent more is refused. Leading zeros do not count towards the size.
  // Three decimals are refused even when they are zeros, as in `1,000`, since that may be a
  // thousands separator.
  const std::vector<Case> cases = {
      {"1250,5", 125050},
      {"19,99", 1999},
      {"-0,05", -5},
      {".5", 50},
      {"5.", 500},
      {"+7", 700},
      {"-0", 0},
      {"00000000000000000012,30", 1230},
      {"90071992547409.91", 9007199254740991},
      {"-90071992547409.91", -9007199254740991},
      {"90071992547409.92", std::nullopt},
      {"100000000000000", std::nullopt},
      // A statement holds no fraction of a cent and no exponent: these are misread columns, never rounded.
      {"1.234", std::nullopt},
      {"12,345", std::nullopt},
      {"0,125", std::nullopt},
      {"1,005", std::nullopt},
      {"-0,004", std::nullopt},
      {"1,000", std::nullopt},
      {"1e9", std::nullopt},
      {"1e3", std::nullopt},
      {"2.5E-1", std::nullopt},
      {"1E+2", std::nullopt},
      {"0e999999999999", std::nullopt},
      {"-", std::nullopt},
      {"+,", std::nullopt},
      {"1e400", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"1 234,56", std::nullopt},
      {"1.234,56", std::nullopt},
      {"inf", std::nullopt},
      {"-Infinity", std::nullopt},
      {"nan", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {"--1", std::nullopt},
      {"1,2,3", std::nullopt},
      {"0x10", std::nullopt},
      {"12€", std::nullopt},
  };
  std::vector<std::string> lines;
  std::vector<std::int64_t> want_rejected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(parse_statement_cents(cases[i].text), cases[i].cents);
    // The index in the label keeps every key distinct, so no line can be taken for a duplicate,
    // and lets the stored row be found again below.
    lines.push_back("01/01/2024;amount " + std::to_string(i) + ";;" + std::string(cases[i].text));
    if (!cases[i].cents) want_rejected.push_back(static_cast<std::int64_t>(i + 1));
  }
  // Through the command: a refused amount is named, never stored as 0.
  const Json result = import(statement(lines));
  EXPECT_EQ(result["rejected_lines"], Json(want_rejected));
  // Imported and rejected lines together must make up all the cases, so no line was dropped
  // silently or counted as a duplicate.
  EXPECT_EQ(result["imported_count"].get<std::size_t>() + want_rejected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].cents) continue;
    SCOPED_TRACE(cases[i].text);
    // Both sides are optionals, so a missing row fails here instead of passing as a zero.
    EXPECT_EQ(cents_of("amount " + std::to_string(i)), cases[i].cents);
  }
  // Counts the table itself, since the figures above are only what the command reports.
  EXPECT_EQ(count("bank_txn"), static_cast<std::int64_t>(cases.size() - want_rejected.size()));
}

TEST_F(BankTest, ShortLinesAndEmptyDatesAreRejectedWhileExtraFieldsAreIgnored) {
  const Json result = import(statement({
      "01/02/2024;trois champs;10",        // 1: three fields
      "01/02/2024;six;REF;12,30;x;y",      // 2: the first four are used
      " ;sans date;;5",                    // 3: empty date
      "",                                  // 4: empty line
      "01/02/2024;sans montant;; \u00A0",  // 5: blank amount
      "02/02/2024;ok;;1",                  // 6
  }));
  EXPECT_EQ(result["rejected_lines"], Json({1, 3, 4, 5}));
  EXPECT_EQ(result["imported_count"], 2);
  // The amount comes from the fourth field, so the extra `x` and `y` do not shift it.
  EXPECT_EQ(cents_of("six"), 1230);
  EXPECT_EQ(scalar<std::string>("SELECT reference FROM bank_txn WHERE label = 'six'"), "REF");
}

// Three outcomes: a real day, three numbers that name no day, and text of another shape. The
// import refuses the second and accepts the third as it stands.
TEST(BankStatementDate, NumbersMustNameARealDayWhileOtherTextStaysFree) {
  using Kind = StatementDate::Kind;
  struct Case {
    std::string_view text;
    Kind kind;
    // Left empty for the other two kinds, whose day is not compared.
    std::string_view day = {};  // YYYY-MM-DD when a day
  };
  // With the year last the order is day then month, so `03/15/2026` asks for month 15 and is
  // impossible, not read the American way. A two-digit year gives 2026 for `26`, and a time after
  // the date is ignored. Free text covers two numbers only, mixed separators, a missing year, or
  // words around the date.
  for (const auto& c : std::initializer_list<Case>{
           {"05/03/2026", Kind::kDay, "2026-03-05"},
           {"5/3/2026", Kind::kDay, "2026-03-05"},
           {"05.03.26", Kind::kDay, "2026-03-05"},
           {"05-03-2026", Kind::kDay, "2026-03-05"},
           {"2026-03-05", Kind::kDay, "2026-03-05"},
           {"2026/3/5", Kind::kDay, "2026-03-05"},
           {"2026-03-05T10:00:00", Kind::kDay, "2026-03-05"},
           {"15/03/2026 10:32", Kind::kDay, "2026-03-15"},
           {"29/02/2024", Kind::kDay, "2024-02-29"},
           {"31/02/2026", Kind::kImpossible},
           {"00/00/0000", Kind::kImpossible},
           {"2026-13-45", Kind::kImpossible},
           {"29/02/2026", Kind::kImpossible},
           {"31/04/2026", Kind::kImpossible},
           {"01/01/0000", Kind::kImpossible},
           {"03/15/2026", Kind::kImpossible},
           {"2026-02-30T08:00", Kind::kImpossible},
           // Numbers of no date's size: an amount or a reference in the date column.
           {"1.234.567", Kind::kImpossible},
           {"05/03/202", Kind::kImpossible},
           {"123/01/2026", Kind::kImpossible},
           {"2026-003-05", Kind::kImpossible},
           {"15 mars 2026", Kind::kFreeText},
           {"03/2026", Kind::kFreeText},
           {"05/03-2026", Kind::kFreeText},
           {"05/03/", Kind::kFreeText},
           {"le 05/03/2026", Kind::kFreeText},
       }) {
    SCOPED_TRACE(c.text);
    const StatementDate date = read_statement_date(c.text);
    EXPECT_EQ(date.kind, c.kind);
    // The day is looked at only for this kind; for the others the kind is all that is checked.
    if (c.kind == Kind::kDay) {
      EXPECT_EQ(fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.day.year()),
                            static_cast<unsigned>(date.day.month()), static_cast<unsigned>(date.day.day())),
                c.day);
    }
  }
}

// A statement with impossible dates and amounts keeps its sound lines: what
// is stored is exactly what the sound lines alone store.
TEST_F(BankTest, ImpossibleDatesAndAmountsAreRejectedAndTheSoundLinesStored) {
  // One line for each accepted form: a day-first date, a leap day, a year-first date with a
  // decimal point in the amount, and a date in words.
  const std::vector<std::string> sound = {"05/03/2026;VIR LOYER MARS;;650,00", "29/02/2024;BISSEXTILE;R1;-12,5",
                                          "2026-03-10;PRLV EDF;;-1234.56", "15 mars 2026;DATE EN TOUTES LETTRES;;3"};
  // Keeps the sound lines in the same order as in `sound`, because the rows are compared with
  // their ids. The numbers on the right are those expected in `rejected_lines`.
  const std::vector<std::string> mixed = {
      sound[0],
      "31/02/2026;FEVRIER;;10",  // 2
      "00/00/0000;ZERO;;10",     // 3
      "2026-13-45;ISO;;10",      // 4
      sound[1],
      "06/03/2026;MILLIERS;;1.234",          // 6
      "07/03/2026;TROIS DECIMALES;;12,345",  // 7
      "08/03/2026;EXPOSANT;;1e9",            // 8
      "09/03/2026;SANS CHIFFRE;;-,",         // 9
      sound[2],
      sound[3],
  };
  const Json alone = import(statement(sound));
  EXPECT_EQ(alone["imported_count"], 4);
  // Must be read before the reset below, which empties the bank tables.
  auto stored_alone = table_rows(db());
  ASSERT_TRUE(stored_alone.has_value());
  // Without the reset the sound lines would be counted as duplicates on the second import. It also
  // restarts the ids, so both sets of rows can match exactly.
  ok("reset_bank_data");

  const Json result = import(statement(mixed));
  EXPECT_EQ(result["rejected_lines"], Json({2, 3, 4, 6, 7, 8, 9}));
  EXPECT_EQ(result["imported_count"], 4);
  EXPECT_EQ(result["duplicate_count"], 0);
  auto stored = table_rows(db());
  ASSERT_TRUE(stored.has_value());
  // The import row differs only by its id and time.
  for (auto* tables : {&*stored_alone, &*stored}) tables->erase("bank_statement_import");
  // Equal rows mean equal ids and keys too: a refused line uses up no transaction id and leaves no
  // trace in its neighbours.
  EXPECT_EQ(*stored, *stored_alone);
  // Four of the eleven lines were stored: `row_count` counts stored transactions, not lines read.
  // It is checked here because the import rows were left out of the comparison.
  EXPECT_EQ(scalar<std::int64_t>("SELECT row_count FROM bank_statement_import"), 4);
}

// Identical lines in one statement are separate operations, such as three equal purchases on one
// day, while the same statement imported again must add nothing. The key has to serve both.
TEST_F(BankTest, RepeatedLinesAreAllStoredOnceAndAReimportStoresNothing) {
  const std::string text = statement({"05/03/2024;CB BOULANGERIE;;-2,40", "05/03/2024;CB BOULANGERIE;;-2,40",
                                      "05/03/2024;CB BOULANGERIE;;-2,40", "06/03/2024;VIR LOYER;;650"});
  const Json first = import(text);
  EXPECT_EQ(first["imported_count"], 4);
  EXPECT_EQ(first["duplicate_count"], 0);
  const auto keys = db().query_all<std::string>("SELECT txn_hash FROM bank_txn ORDER BY id");
  ASSERT_TRUE(keys.has_value());
  // The first copy has a plain key and later ones add `|#2`, `|#3`. A line that occurs once
  // therefore gets the same key as the first of several.
  EXPECT_EQ(*keys, (std::vector<std::string>{"05/03/2024|CB BOULANGERIE||-240", "05/03/2024|CB BOULANGERIE||-240|#2",
                                             "05/03/2024|CB BOULANGERIE||-240|#3", "06/03/2024|VIR LOYER||65000"}));

  // Copies are numbered afresh in each statement, so the three equal lines yield the same three
  // keys and all are found already stored.
  const Json again = import(text);
  EXPECT_EQ(again["import_id"], 2);
  EXPECT_EQ(again["imported_count"], 0);
  EXPECT_EQ(again["duplicate_count"], 4);
  // An import of duplicates alone still leaves its own row, with a count of 0.
  EXPECT_EQ(scalar<std::int64_t>("SELECT row_count FROM bank_statement_import WHERE id = 2"), 0);

  // The key does not name the account: another account gets only duplicates, and is created.
  const Json other = import(text, "Livret");
  EXPECT_EQ(other["duplicate_count"], 4);
  EXPECT_EQ(count("bank_account"), 2);
  EXPECT_EQ(count("bank_txn"), 4);
}

// Joined without escapes, the first two lines would both give `a|b|c` and the last two both
// `a\||b`, and one of each pair would be lost as a duplicate or numbered as a copy.
TEST_F(BankTest, SeparatorsInsideFieldsDoNotMakeTwoOperationsOne) {
  const Json result =
      import(statement({"01/01/2024;a|b;c;1", "01/01/2024;a;b|c;1", "01/01/2024;a\\;|b;1", "01/01/2024;a\\|;b;1"}));
  EXPECT_EQ(result["imported_count"], 4);
  // The doubled backslash is C++ spelling: the stored key holds one backslash before the bar that
  // belongs to the label, and a bare bar between fields.
  EXPECT_EQ(scalar<std::string>("SELECT txn_hash FROM bank_txn WHERE label = 'a|b'"), "01/01/2024|a\\|b|c|100");
  EXPECT_EQ(scalar<std::string>("SELECT txn_hash FROM bank_txn WHERE reference = 'b|c'"), "01/01/2024|a|b\\|c|100");
}

TEST_F(BankTest, BlanksAroundFieldsAreTrimmedBeforeTheKey) {
  import(statement({" 05/03/2024 ;  EDF FACTURE\t; F12 ; -80,10 "}));
  // The stored fields are trimmed as well, not only the key made from them.
  EXPECT_EQ(scalar<std::string>("SELECT txn_date || '|' || label || '|' || reference FROM bank_txn"),
            "05/03/2024|EDF FACTURE|F12");
  const Json again = import("h\r\n\u00A005/03/2024\u202F;\u00A0EDF FACTURE;F12\u00A0;-80.1\u00A0\r\n");
  EXPECT_EQ(again["duplicate_count"], 1);
  EXPECT_EQ(again["imported_count"], 0);
}

// Unlike the fields of a line, the account label is not trimmed: a leading space or an empty label
// names another account.
TEST_F(BankTest, AccountsAreFoundByTheirExactLabel) {
  import(statement({"01/01/2024;a;;1"}));
  import(statement({"01/01/2024;b;;1"}));
  import(statement({"01/01/2024;c;;1"}), " Compte principal");
  import(statement({"01/01/2024;d;;1"}), "");
  // Four imports, three accounts: the first two share the default label.
  EXPECT_EQ(count("bank_account"), 3);
  EXPECT_EQ(scalar<std::int64_t>("SELECT COUNT(DISTINCT bank_account_id) FROM bank_statement_import WHERE id <= 2"), 1);
  // `count` is given what follows FROM, so a condition can be added after the table name.
  EXPECT_EQ(count("bank_account WHERE label = ''"), 1);
}

TEST_F(BankTest, EmptyStatementsMakeAnEmptyImport) {
  // No text at all, a header without its newline, and a header with it: none of them yields a
  // line, not even a refused one.
  for (const std::string content : {"", "date;libellé;référence;montant", "date;libellé;référence;montant\n"}) {
    SCOPED_TRACE(content);
    const Json result = import(content, "Vide");
    EXPECT_EQ(result["imported_count"], 0);
    EXPECT_EQ(result["rejected_lines"], Json::array());
  }
  // All three imports name the same account, which is created once, yet each adds its own import
  // row.
  EXPECT_EQ(count("bank_account"), 1);
  EXPECT_EQ(count("bank_statement_import WHERE row_count = 0"), 3);
  // The first line is never an operation.
  import("05/03/2024;PRLV;;-1\n");
  // A statement sent without a header loses its first operation, and nothing is reported for it.
  EXPECT_EQ(count("bank_txn"), 0);
}

// The trigger refuses the second of three lines, when the account, the import row and the first
// line may already be written. Only one transaction around all of them can undo these.
TEST_F(BankTest, AFailedInsertLeavesNoAccountImportOrLine) {
  sql("CREATE TRIGGER refuse_boom BEFORE INSERT ON bank_txn WHEN NEW.label = 'BOOM' "
      "BEGIN SELECT RAISE(ABORT, 'insert refused'); END");
  // Taken once the trigger exists, so that the comparison covers the import alone.
  const std::string before = snapshot();
  const std::string error =
      err("import_bank_csv",
          {{"accountLabel", "Neuf"},
           {"csvContent", statement({"01/01/2024;ok;;1", "01/01/2024;BOOM;;2", "01/01/2024;after;;3"})}});
  // The database's own message must reach the caller inside the error.
  EXPECT_NE(error.find("insert refused"), std::string::npos) << error;
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(count("bank_account"), 0);
}

TEST_F(BankTest, AStatementOverTenMebibytesIsRefused) {
  std::string content = statement({"01/01/2024;a;;1"});
  // Pads a sound statement to exactly one byte over the limit.
  content.resize(kMaxStatementBytes + 1, 'x');
  const std::string before = snapshot();
  EXPECT_EQ(err("import_bank_csv", {{"accountLabel", "A"}, {"csvContent", content}}),
            "Fichier trop volumineux (10 Mo maximum).");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(BankTest, ImportsAreListedNewestFirstUpToFifty) {
  // The labels differ so that each import stores one line; equal lines would be duplicates and
  // leave `row_count` at 0. Sixty imports can fall within one second, so ids are what the order is
  // checked by.
  for (int i = 0; i < 60; ++i) import(statement({"01/01/2024;op " + std::to_string(i) + ";;1"}));
  const Json list = ok("list_bank_imports");
  ASSERT_EQ(list.size(), 50U);
  EXPECT_EQ(list.front()["id"], 60);
  // 60 down to 11 makes fifty; the ten oldest are left out.
  EXPECT_EQ(list.back()["id"], 11);
  const auto& item = list.front();
  EXPECT_EQ(item["bank_account_id"], 1);
  EXPECT_EQ(item["file_name"], "manual_csv");
  EXPECT_EQ(item["row_count"], 1);
  EXPECT_EQ(item["status"], "imported");
  std::vector<std::string> keys;
  for (const auto& [key, value] : item.items()) keys.push_back(key);
  // The order of the fields is part of what is checked, not just their names.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "bank_account_id", "file_name", "row_count", "status", "imported_at"}));
}

TEST_F(BankTest, TransactionsOfAnImportAreListedNewestFirst) {
  import(statement({"01/01/2024;premier;R1;1", "02/01/2024;second;;-2,5"}));
  import(statement({"03/01/2024;autre;;3"}));
  // The third transaction belongs to import 2 and must not appear here.
  const Json list = ok("list_bank_transactions", {{"importId", 1}});
  EXPECT_EQ(
      list.dump(),
      R"([{"id":2,"txn_date":"02/01/2024","label":"second","reference":"","amount_cents":-250,"matched_status":"unmatched"},)"
      R"({"id":1,"txn_date":"01/01/2024","label":"premier","reference":"R1","amount_cents":100,"matched_status":"unmatched"}])");
  // An unknown import gives an empty list, not an error.
  EXPECT_EQ(ok("list_bank_transactions", {{"importId", 99}}), Json::array());
  // A column of the wrong type is a read error, not a default.
  sql("UPDATE bank_txn SET amount_cents = 'x' WHERE id = 3");
  // SQLite keeps text that is no number even in an integer column, so such a row can exist. It is
  // the only row of import 2, so the call fails because of it.
  EXPECT_FALSE(err("list_bank_transactions", {{"importId", 2}}).empty());
}

TEST_F(BankTest, RulesListActiveFirstAndOnlyOneIsActive) {
  sql("INSERT INTO charge_category (code, label) VALUES ('assurance', 'Assurance')");
  sql("INSERT INTO bank_matching_rule (keyword, target_status, active) VALUES ('EDF', 'charge_detected', 0)");
  sql("INSERT INTO bank_matching_rule (keyword, target_status, assignment_type, charge_category_id) "
      "VALUES ('PNO', 'charge_detected', 'charge', 1)");
  // An `active` of 2 counts as inactive: only 1 means active.
  sql("INSERT INTO bank_matching_rule (keyword, target_status, active) VALUES ('ODD', 'ignored', 2)");
  // Leaves out the other columns, so that their defaults are read below: active, type `other` and
  // no category.
  sql("INSERT INTO bank_matching_rule (keyword, target_status) VALUES ('LOYER', 'rent_paid')");
  const Json rules = ok("list_bank_matching_rules");
  ASSERT_EQ(rules.size(), 4U);
  std::vector<std::string> order;
  for (const auto& rule : rules) order.push_back(rule["keyword"].get<std::string>() + "=" + rule["active"].dump());
  // Active rules come first, then the higher id within each group: ids 4 and 2, then 3 and 1.
  // Sorting on the raw `active` value would put `ODD` first.
  EXPECT_EQ(order, (std::vector<std::string>{"LOYER=true", "PNO=true", "ODD=false", "EDF=false"}));
  EXPECT_EQ(rules[1]["charge_category_id"], 1);
  EXPECT_EQ(rules[1]["assignment_type"], "charge");
  EXPECT_TRUE(rules[0]["charge_category_id"].is_null());
  EXPECT_EQ(rules[0]["assignment_type"], "other");
  std::vector<std::string> keys;
  for (const auto& [key, value] : rules[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "keyword", "target_status", "assignment_type", "charge_category_id",
                                            "active", "created_at"}));
}

TEST_F(BankTest, ResetClearsImportsAndKeepsAccountsAndRules) {
  import(statement({"01/01/2024;a;;1", "02/01/2024;b;;2"}));
  import(statement({"03/01/2024;c;;3"}), "Livret");
  sql("INSERT INTO bank_matching_rule (keyword, target_status) VALUES ('EDF', 'charge_detected')");
  // Gives the reset an assignment to clear as well as the matches below.
  sql("INSERT INTO bank_txn_assignment (bank_txn_id, note) VALUES (1, 'vu')");
  // A match that pays no rent month (only suggested, or its month gone) does not hold the reset back.
  const auto tenant = add_tenant("Martin");
  sql("INSERT INTO payment_match (bank_txn_id, loyer_id, status) VALUES (2, ?1, 'suggested')",
      add_rent_month(tenant, "2024-01"));
  sql("INSERT INTO payment_match (bank_txn_id, loyer_id, status) VALUES (3, NULL, 'validated')");

  // Success carries no data: the command answers with a JSON null.
  EXPECT_TRUE(ok("reset_bank_data").is_null());
  for (const auto* table : {"bank_txn", "bank_statement_import", "bank_txn_assignment", "payment_match"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
  EXPECT_EQ(count("bank_account"), 2);
  EXPECT_EQ(count("bank_matching_rule"), 1);
  // The rent month outlives the match that pointed to it.
  EXPECT_EQ(count("loyer_mensuel"), 1);

  // Ids start again, and a known label finds its account.
  const Json next = import(statement({"01/01/2024;a;;1"}), "Livret");
  EXPECT_EQ(next["import_id"], 1);
  // The same line was imported before the reset; its key went with its row, so it is new again and
  // not a duplicate.
  EXPECT_EQ(next["imported_count"], 1);
  EXPECT_EQ(scalar<std::int64_t>("SELECT id FROM bank_txn"), 1);
  // Account ids do not restart: `Livret` was the second account created and is found under id 2.
  EXPECT_EQ(scalar<std::int64_t>("SELECT bank_account_id FROM bank_statement_import"), 2);
}

// The counterpart of the matches that did not block the reset: here the match is validated and its
// rent month still exists, and both are needed for the refusal.
TEST_F(BankTest, ResetIsRefusedWhileAValidatedMatchPaidARentMonth) {
  import(statement({"05/01/2024;VIR MARTIN;;650"}));
  const auto tenant = add_tenant("Martin");
  sql("INSERT INTO payment_match (bank_txn_id, loyer_id, status, validated_at) "
      "VALUES (1, ?1, 'validated', CURRENT_TIMESTAMP)",
      add_rent_month(tenant, "2024-01"));
  const std::string before = snapshot();
  EXPECT_EQ(err("reset_bank_data"),
            "Effacement refusé : des paiements de loyer ont été enregistrés depuis ces transactions.");
  // The refusal must come before anything is deleted, or be undone entirely.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(BankTest, ReferencesCascadeFromTransactionsAndClearFromTheirTargets) {
  import(statement({"01/01/2024;a;;1", "02/01/2024;b;;2"}));
  const auto immeuble = add_building("Les Tilleuls", landlord());
  const auto lot = add_lot(immeuble, "A1", landlord());
  const auto tenant = add_tenant("Martin", lot);
  // Only the assignment of transaction 1 names this tenant, so the one of transaction 2 can be
  // followed separately with `tenant`.
  const auto other_tenant = add_tenant("Durand");
  const auto month = add_rent_month(tenant, "2024-01");
  sql("INSERT INTO charge_category (code, label) VALUES ('eau', 'Eau')");
  // Both transactions point to the same month, so one match remains to be examined after
  // transaction 1 is deleted.
  sql("INSERT INTO payment_match (bank_txn_id, loyer_id) VALUES (1, ?1), (2, ?1)", month);
  sql("INSERT INTO bank_txn_assignment (bank_txn_id, locataire_id, lot_id, charge_category_id) VALUES (1, ?1, ?2, 1)",
      other_tenant, lot);
  sql("INSERT INTO bank_txn_assignment (bank_txn_id, locataire_id) VALUES (2, ?1)", tenant);
  sql("INSERT INTO bank_matching_rule (keyword, target_status, charge_category_id) VALUES ('EAU', 'charge_detected', "
      "1)");

  // A transaction takes its matches and its assignment with it.
  sql("DELETE FROM bank_txn WHERE id = 1");
  EXPECT_EQ(count("payment_match WHERE bank_txn_id = 1"), 0);
  EXPECT_EQ(count("bank_txn_assignment WHERE bank_txn_id = 1"), 0);
  // Transaction 2 already has an assignment and `bank_txn_id` is unique, so this updates that row
  // and keeps its tenant. One row then holds the three references to be cleared.
  sql("INSERT INTO bank_txn_assignment (bank_txn_id, lot_id, charge_category_id) VALUES (2, ?1, 1) "
      "ON CONFLICT (bank_txn_id) DO UPDATE SET lot_id = excluded.lot_id, charge_category_id = 1",
      lot);

  // A rent month, tenant, lot or category that goes leaves null references.
  sql("DELETE FROM loyer_mensuel WHERE id = ?1", month);
  // The match itself stays: only its reference to the month becomes null.
  EXPECT_EQ(count("payment_match WHERE bank_txn_id = 2 AND loyer_id IS NULL"), 1);
  sql("UPDATE locataire SET lot_id = NULL");
  sql("DELETE FROM locataire WHERE id = ?1", tenant);
  sql("DELETE FROM lot WHERE id = ?1", lot);
  sql("DELETE FROM charge_category");
  // Still one row, now with its three references null: losing a target never deletes the
  // assignment.
  EXPECT_EQ(count("bank_txn_assignment WHERE bank_txn_id = 2 AND locataire_id IS NULL AND lot_id IS NULL "
                  "AND charge_category_id IS NULL"),
            1);
  // The rule also outlives its category.
  EXPECT_EQ(count("bank_matching_rule WHERE charge_category_id IS NULL"), 1);
  // Deleting an import takes its transactions with it.
  sql("DELETE FROM bank_statement_import");
  EXPECT_EQ(count("bank_txn"), 0);
  // The assignment goes two steps down, from the import to its transactions and from these to what
  // refers to them.
  EXPECT_EQ(count("bank_txn_assignment"), 0);
}

// Lower case comes first, so `É` and `é` both reach the folding as `é` and give `e`.
TEST(FoldAccents, LowerCasesThenFoldsTheFrenchAccentsOnly) {
  struct Case {
    std::string_view input;
    std::string_view want;
  };
  // Letters outside the folded set keep their form: ligatures, `ñ`, `ÿ`, `á` and `í` are only
  // lower-cased. Spaces and punctuation are untouched. A byte that is not valid UTF-8 becomes
  // U+FFFD and does not make the call fail.
  for (const auto& c : std::initializer_list<Case>{
           {"ÉCHÉANCE PRÊT", "echeance pret"},
           {"Électricité Façade", "electricite facade"},
           {"Sœur", "sœur"},
           {"ΟΔΟΣ ΣΑΣ", "οδος σας"},  // final sigma
           {"àâä éèêë îï ôö ùûü ç ÀÂÄ ÎÏ ÔÖ ÙÛÜ Ç", "aaa eeee ii oo uuu c aaa ii oo uuu c"},
           {"Œuvre Æ ñ ÿ á í", "œuvre æ ñ ÿ á í"},
           {"  PRLV  SEPA-EDF/2024 ", "  prlv  sepa-edf/2024 "},
           {"E\u0301", "e\u0301"},  // a decomposed accent is not composed
           {"İ", "i\u0307"},        // full mapping: two characters
           {"", ""},
           {"a\xff", "a\uFFFD"},
       }) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(fold_accents(c.input), c.want);
  }
}

}  // namespace
}  // namespace fw::test
