/*
 * Takes the open transactions of one import and tries each against the stored rules, then, for a
 * debit, the built-in charge words, then, for a credit, the unpaid rent months. The step that
 * takes a line ends its turn; a line that no step takes is marked unrecognized. Labels are folded
 * first and compared with words already folded, and a rent month is chosen by points for name,
 * month and amount. Payments gather in a RentBook that is settled after the loop, or are written
 * one by one when everything is reread. The debit's invoice goes through ChargeExpenseWriter,
 * which also serves single calls.
 */
#include "services/bank_matching.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "services/bank_rent_book.hpp"
#include "services/bank_statement.hpp"
#include "services/rent_ledger.hpp"
#include "services/texts/bank_matching.hpp"
#include "util/dates.hpp"
#include "util/folding.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

// The position gives the month number (index + 1), so the order must stay that of the calendar.
// Spelled without accents or capitals because they are searched for in folded labels.
constexpr std::array<std::string_view, 12> kFoldedMonthNames = {"janvier",   "fevrier", "mars",     "avril",
                                                                "mai",       "juin",    "juillet",  "aout",
                                                                "septembre", "octobre", "novembre", "decembre"};

// Searched at the start of a word only: "eau" takes "eaux" but not "bureau". When a label holds
// several, the first in this list is returned, not the first in the label.
constexpr std::array<std::string_view, 13> kChargeWords = {"assurance", "pno",       "echeance",    "pret",   "emprunt",
                                                           "travaux",   "plomberie", "electricite", "syndic", "taxe",
                                                           "edf",       "eau",       "gaz"};

// Searched as plain text anywhere in the label, with no word boundary.
constexpr std::array<std::string_view, 3> kRentTriggers = {"loyer", "virement", "vir recu"};

// Names are cut at blanks only, so a title keeps its dot and both spellings are needed. In
// "m.dupont" the whole text is one word and no title is skipped.
constexpr std::array<std::string_view, 11> kCivilTitles = {"m",    "m.",    "mr",       "mr.",    "mme",         "mme.",
                                                           "mlle", "mlle.", "monsieur", "madame", "mademoiselle"};

// Letters make words; digits, blanks and punctuation separate them. Bytes of
// a multi-byte character count as letters.
bool is_word_byte(char c) {
  // Plain char may be signed, and the bytes of an accented letter would then be negative and fail
  // the 0x80 test.
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0x80;
}

// The test for position 0 must come first, as it keeps text[at - 1] from reading before the text.
bool starts_word_at(std::string_view text, std::size_t at) { return at == 0 || !is_word_byte(text[at - 1]); }

bool ends_word_at(std::string_view text, std::size_t end) { return end >= text.size() || !is_word_byte(text[end]); }

bool contains_word(std::string_view text, std::string_view word) {
  // The search goes on one byte after a failed hit, so a longer word does not hide a later whole
  // one: in "maison mai", "mai" fails at 0 because "s" follows, then passes at 7.
  for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (starts_word_at(text, at) && ends_word_at(text, at + word.size())) return true;
  }
  return false;
}

// Checks the left edge only, so plurals and other endings still count.
bool contains_word_start(std::string_view text, std::string_view word) {
  for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (starts_word_at(text, at)) return true;
  }
  return false;
}

bool all_digits(std::string_view text) {
  // all_of is true for an empty text, so emptiness is refused separately; otherwise a missing day
  // or month would read as 0.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The length limit also keeps the sum inside an int: callers pass 2 or 4 digits at most. Leading
// zeros are accepted, so "03" gives 3.
std::optional<int> small_number(std::string_view text, std::size_t max_digits) {
  if (!all_digits(text) || text.size() > max_digits) return std::nullopt;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// "D/M/YYYY" split into its three numbers; none for any other text.
struct SlashDate {
  int day = 0;
  int month = 0;
  int year = 0;
};
// Wants exactly two slashes, one or two digits for day and month, and four for the year:
// "5/3/2024" gives 5, 3, 2024, while "5/3/24" gives none. Ranges are not checked here:
// "99/99/2024" passes, so callers must test the month or the whole day themselves.
std::optional<SlashDate> read_slash_date(std::string_view text) {
  const auto first = text.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find('/', first + 1);
  if (second == std::string_view::npos || text.find('/', second + 1) != std::string_view::npos) return std::nullopt;
  const auto day = small_number(text.substr(0, first), 2);
  const auto month = small_number(text.substr(first + 1, second - first - 1), 2);
  const std::string_view year_text = text.substr(second + 1);
  const auto year = year_text.size() == 4 ? small_number(year_text, 4) : std::nullopt;
  if (!day || !month || !year) return std::nullopt;
  return SlashDate{.day = *day, .month = *month, .year = *year};
}

// The zero padding matters, since keys are compared as text with the `mois` of a rent month: March
// 2024 must be "2024-03".
std::string key_of(int year, int month) { return fmt::format("{:04}-{:02}", year, month); }

// Moves `from` past the word it returns, so repeated calls walk through the text; an empty word
// means the end was reached. The result is a view into `text` and must not outlive it.
std::string_view first_word(std::string_view text, std::size_t& from) {
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t' || text[from] == '\n' || text[from] == '\r'))
    ++from;
  const std::size_t start = from;
  while (from < text.size() && text[from] != ' ' && text[from] != '\t' && text[from] != '\n' && text[from] != '\r')
    ++from;
  return text.substr(start, from - start);
}

int local_year() {
  const std::string today = local_today();
  return small_number(std::string_view(today).substr(0, 4), 4).value_or(1970);
}

// ---- the run --------------------------------------------------------------------

struct OpenTxn {
  std::int64_t id = 0;
  std::string txn_date;
  std::string label;
  AmountInCents amount_cents;
  std::string txn_hash;
};
FW_RECORD(OpenTxn, id, txn_date, label, amount_cents, txn_hash)

struct RuleRow {
  std::string keyword;
  std::string target_status;
  std::string assignment_type;
  std::optional<std::int64_t> charge_category_id;
};
FW_RECORD(RuleRow, keyword, target_status, assignment_type, charge_category_id)

struct Rule {
  // The folded keyword is kept beside the row so that it is not folded again for each label it is
  // compared with.
  RuleRow row;
  std::string folded_keyword;
};

// The order by id is the order of precedence: match_import takes the first rule whose keyword is
// found.
Result<std::vector<Rule>> active_rules(Database& db) {
  FW_TRY_ASSIGN(rows, db.query_all<RuleRow>(R"sql(
    SELECT keyword, target_status, assignment_type, charge_category_id
      FROM bank_matching_rule WHERE active = 1 ORDER BY id)sql"));
  std::vector<Rule> rules;
  for (auto& row : rows) {
    std::string folded = fold_accents(row.keyword);
    // A blank keyword would take every line, an invisible one none.
    if (!has_visible_text(folded)) continue;
    rules.push_back(Rule{.row = std::move(row), .folded_keyword = std::move(folded)});
  }
  return rules;
}

}  // namespace

// ---- reading labels and dates ---------------------------------------------------

std::optional<YearMonth> read_txn_month(std::string_view txn_date) {
  // The length test comes first because the characters at 4 to 6 are read next. A text with a dash
  // at 4 is judged in this form alone: "2024-13-01" gives none and is not tried as a slashed date.
  if (txn_date.size() >= 7 && txn_date[4] == '-') {
    const auto year = small_number(txn_date.substr(0, 4), 4);
    const auto month = small_number(txn_date.substr(5, 2), 2);
    if (year && month && *month >= 1 && *month <= 12) return YearMonth{.year = *year, .month = *month};
    return std::nullopt;
  }
  const auto slash = read_slash_date(txn_date);
  if (slash && slash->month >= 1 && slash->month <= 12) return YearMonth{.year = slash->year, .month = slash->month};
  return std::nullopt;
}

std::optional<std::string> matching_month_key(std::string_view folded_label, std::string_view txn_date,
                                              int current_year) {
  const auto paid = read_txn_month(txn_date);
  // The search stops at the first name found, so a label with both "mars" and "janvier" gives
  // January, wherever each stands.
  for (std::size_t i = 0; i < kFoldedMonthNames.size(); ++i) {
    if (!contains_word(folded_label, kFoldedMonthNames[i])) continue;
    const int month = static_cast<int>(i) + 1;
    if (!paid) return key_of(current_year, month);
    // The nearest of last year, this year and next year; the earlier on a tie.
    const int paid_index = paid->year * 12 + paid->month;
    // Months are counted as year * 12 + month. "decembre" paid in January 2024 (24289) is 1 away
    // from December 2023 (24288) and 11 from December 2024, so it gives "2023-12". "janvier" paid
    // in July 2024 is 6 away from both 2024 and 2025; the strict comparison keeps 2024.
    int best_year = paid->year - 1;
    for (int year = paid->year; year <= paid->year + 1; ++year) {
      if (std::abs(year * 12 + month - paid_index) < std::abs(best_year * 12 + month - paid_index)) best_year = year;
    }
    return key_of(best_year, month);
  }
  if (paid) return key_of(paid->year, paid->month);
  return std::nullopt;
}

std::optional<std::string> matching_month_key_now(std::string_view label, std::string_view txn_date) {
  return matching_month_key(fold_accents(label), txn_date, local_year());
}

std::optional<std::string_view> charge_keyword_in(std::string_view folded_label) {
  for (std::string_view word : kChargeWords) {
    if (contains_word_start(folded_label, word)) return word;
  }
  return std::nullopt;
}

bool has_rent_trigger(std::string_view folded_label) {
  return std::any_of(kRentTriggers.begin(), kRentTriggers.end(),
                     [&](std::string_view word) { return folded_label.find(word) != std::string_view::npos; });
}

// "mme dupont marie" gives "dupont"; a name made only of titles gives the empty text, which
// name_match_points gives no points.
std::string name_key_word(std::string_view folded_name) {
  std::size_t from = 0;
  while (true) {
    const std::string_view word = first_word(folded_name, from);
    if (word.empty()) return {};
    if (std::find(kCivilTitles.begin(), kCivilTitles.end(), word) == kCivilTitles.end()) return std::string(word);
  }
}

int name_match_points(std::string_view folded_label, std::string_view folded_name, std::string_view key_word) {
  int points = 0;
  // find() locates an empty text in any label, so without the first test a tenant with no key word
  // would gain 40 points everywhere.
  if (!key_word.empty() && folded_label.find(key_word) != std::string_view::npos) points += 40;
  if (folded_name.size() > 3 && folded_label.find(folded_name) != std::string_view::npos) points += 20;
  return points;
}

// The gap counts the same above and below the amount due. For 650.00 due and 645.00 received the
// gap is 500 cents, worth 25, or 65 when the month key also agrees. A missing key gives no month
// points.
int month_amount_points(const std::optional<std::string>& month_key, std::string_view mois, Money due, Money amount) {
  int points = month_key && *month_key == mois ? 40 : 0;
  const std::int64_t gap = std::llabs((due - amount).cents());
  if (gap <= 100) return points + 35;
  if (gap <= 1000) return points + 25;
  if (gap <= 5000) return points + 10;
  return points - 10;
}

// The sum is kept in two parts because the name part depends on the tenant alone and the other on
// the month. An exact amount with nothing else gives 35, already above kMinMatchScore.
int rent_match_score(std::string_view folded_label, const std::optional<std::string>& month_key, std::string_view mois,
                     std::string_view folded_name, std::string_view key_word, Money due, Money amount) {
  return name_match_points(folded_label, folded_name, key_word) + month_amount_points(month_key, mois, due, amount);
}

// `received` is the total before this payment. With 650.00 due and 200.00 received, a credit of
// 449.50 leaves -0.50 and the month is paid; one of 300.00 leaves -150.00, a partial payment. A
// gap of exactly 1 euro still counts as paid, and more than 1 euro over gives kRentGap.
std::string_view rent_outcome(Money received, Money amount, Money due) {
  const Money gap = received + amount - due;
  if (gap < Money::from_cents(-100)) return matched_status::kPartialPayment;
  if (gap > Money::from_cents(100)) return matched_status::kRentGap;
  return matched_status::kRentPaid;
}

// Only the first ten characters of a dashed date are kept, so a time after the day is dropped. A
// dashed date that names no real day gives none at once, without trying the slashed form.
std::optional<std::string> expense_invoice_date(std::string_view txn_date) {
  const std::string_view text = trim(txn_date);
  if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
    const std::string_view day = text.substr(0, 10);
    if (parse_day(day, 4, 4)) return std::string(day);
    return std::nullopt;
  }
  const auto slash = read_slash_date(text);
  if (!slash) return std::nullopt;
  std::string day = fmt::format("{:04}-{:02}-{:02}", slash->year, slash->month, slash->day);
  if (!parse_day(day, 4, 4)) return std::nullopt;
  return day;
}

// The empty text is more than a blank: the payment update treats an empty `paiement_date` as not
// set, so a later payment on the same month can still fill it.
std::string payment_day(std::string_view txn_date) {
  const StatementDate date = read_statement_date(trim(txn_date));
  if (date.kind != StatementDate::Kind::kDay) return {};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.day.year()), static_cast<unsigned>(date.day.month()),
                     static_cast<unsigned>(date.day.day()));
}

// ---- writes ---------------------------------------------------------------------

namespace {

// A statement prepared when first needed, then kept for the rest of a run.
Result<Statement*> prepared(Database& db, std::optional<Statement>& slot, std::string_view sql) {
  // The slot is filled only after a successful prepare, so a failure leaves it empty. The pointer
  // returned points into the slot and holds only while the slot keeps its statement.
  if (!slot) {
    FW_TRY_ASSIGN(statement, db.prepare(sql));
    slot.emplace(std::move(statement));
  }
  return &*slot;
}

constexpr std::string_view kBuildingOfLotSql = "SELECT immeuble_id FROM lot WHERE id = ?1";
// Only a stored integer 1 counts; the same value kept as text does not. A NULL default gives 0
// rather than NULL, since false AND NULL is false in SQL.
constexpr std::string_view kRecoverableSql =
    "SELECT typeof(recoverable_default) = 'integer' AND recoverable_default = 1 FROM charge_category WHERE id = ?1";
// The conflict clause needs a unique index on `bank_txn_hash`; SQLite refuses the statement
// without one. Every field but the hash is replaced, so matching a line again corrects its invoice
// instead of adding a second.
constexpr std::string_view kUpsertChargeExpenseSql = R"sql(
    INSERT INTO charge_expense (building_id, category_id, supplier_name, invoice_date, amount, recoverable_ratio,
                                bank_txn_hash)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
    ON CONFLICT (bank_txn_hash) DO UPDATE
       SET building_id = excluded.building_id, category_id = excluded.category_id,
           supplier_name = excluded.supplier_name, invoice_date = excluded.invoice_date, amount = excluded.amount,
           recoverable_ratio = excluded.recoverable_ratio)sql";
// A rule's assignment: the transaction's one, or its fields replaced.
constexpr std::string_view kUpsertRuleAssignmentSql = R"sql(
    INSERT INTO bank_txn_assignment (bank_txn_id, charge_category_id, assignment_type, note)
    VALUES (?1, ?2, ?3, ?4)
    ON CONFLICT (bank_txn_id) DO UPDATE
       SET charge_category_id = excluded.charge_category_id, assignment_type = excluded.assignment_type,
           note = excluded.note, assigned_at = CURRENT_TIMESTAMP)sql";

}  // namespace

// Both refusals are outcomes, not errors, and come before any statement is prepared or run, so
// nothing has been written when one is returned.
Result<ExpenseOutcome> ChargeExpenseWriter::write(const BankTxnRef& txn, std::optional<std::int64_t> lot,
                                                  std::optional<std::int64_t> category) {
  // A zero amount is not negative, so it is refused like a credit.
  if (!txn.amount_cents.is_negative()) return ExpenseOutcome::kNotADebit;
  const auto invoice_date = expense_invoice_date(txn.txn_date);
  if (!invoice_date) return ExpenseOutcome::kUnreadableDate;
  std::optional<std::int64_t> building;
  if (lot) {
    FW_TRY_ASSIGN(statement, prepared(*db_, building_of_lot_, kBuildingOfLotSql));
    // Two levels of optional: the outer one is empty when the lot does not exist, the inner one
    // when its building is NULL. Either way the invoice is written without a building.
    FW_TRY_ASSIGN(found, statement->first<std::optional<std::int64_t>>(*lot));
    if (found) building = *found;
  }
  // Stays 1 without a category, and also when the category id finds no row; only a row whose
  // default is not the integer 1 brings it to 0.
  double ratio = 1;
  if (category) {
    FW_TRY_ASSIGN(statement, prepared(*db_, recoverable_, kRecoverableSql));
    FW_TRY_ASSIGN(recoverable, statement->first<bool>(*category));
    if (recoverable && !*recoverable) ratio = 0;
  }
  // A debit is negative and an invoice positive: -84.50 on the statement becomes an invoice of
  // 84.50.
  const Money amount = -txn.amount_cents;
  FW_TRY_ASSIGN(upsert, prepared(*db_, upsert_, kUpsertChargeExpenseSql));
  FW_TRY(upsert->run(building, category, txn.label, *invoice_date, amount, ratio, txn.txn_hash));
  return ExpenseOutcome::kWritten;
}

Result<ExpenseOutcome> create_charge_expense_from_txn(Database& db, const BankTxnRef& txn,
                                                      std::optional<std::int64_t> lot,
                                                      std::optional<std::int64_t> category) {
  // The statements live only as long as this writer, so a loop over many debits should keep one
  // ChargeExpenseWriter instead of calling this each time.
  ChargeExpenseWriter writer(db);
  return writer.write(txn, lot, category);
}

Result<std::int64_t> count_import_transactions(Database& db, std::int64_t import_id) {
  return db.query_one<std::int64_t>("SELECT COUNT(*) FROM bank_txn WHERE import_id = ?1", import_id);
}

namespace {

// Every unpaid month of every tenant read afresh and scored, one credit at a
// time: the plain form of the rent book's choice, kept to check the book.
Result<BestMonth> best_by_reading_everything(Database& db, std::int64_t owner, const std::vector<RentTenant>& tenants,
                                             std::vector<RentMonth>& months, std::string_view folded_label,
                                             const std::optional<std::string>& month_key, Money amount) {
  // The months go into the caller's vector rather than a local one, so they are still there when
  // the returned BestMonth is used. Each call replaces them.
  FW_TRY_ASSIGN(read, read_owner_rent_months(db, owner));
  months = std::move(read);
  std::unordered_map<std::int64_t, const RentTenant*> tenant_of;
  // The map holds pointers into `tenants`, which stays unchanged during the call.
  for (const auto& tenant : tenants) tenant_of.emplace(tenant.id, &tenant);
  BestMonth best;
  for (const auto& month : months) {
    const auto tenant = tenant_of.find(month.locataire_id);
    // Months of a tenant outside the list, and months already paid, are never offered, however
    // well they would score.
    if (tenant == tenant_of.end() || !is_unpaid(month)) continue;
    const int score = name_match_points(folded_label, tenant->second->folded_name, tenant->second->key_word) +
                      month_amount_points(month_key, month.mois, month.due, amount);
    best.offer(month, score);
  }
  return best;
}

}  // namespace

Result<MatchRun> match_import(Database& db, std::int64_t owner, std::int64_t import_id, const MatchOptions& options) {
  MatchRun run;
  run.result.import_id = import_id;
  // 0 means no year was given. The value only matters for a label that names a month while its
  // date cannot be read.
  const int current_year = options.current_year != 0 ? options.current_year : local_year();

  // A transaction that already paid a month is not matched again. The paid
  // transactions are listed once for the query (bank_txn_id is never NULL),
  // not looked for among every match of earlier imports line by line.
  FW_TRY_ASSIGN(open, db.query_all<OpenTxn>(R"sql(
    SELECT t.id, t.txn_date, t.label, t.amount_cents, t.txn_hash
      FROM bank_txn t
     WHERE t.import_id = ?1
       AND t.matched_status IN ('unmatched', 'unrecognized', 'partial_payment', 'rent_gap')
       AND t.id NOT IN (SELECT p.bank_txn_id FROM payment_match p WHERE p.status = 'validated')
     ORDER BY t.id)sql",
                                            import_id));

  // Rules and tenants do not change during the run. The rent months are read
  // into the book at the first rent credit; payments go into the book, and the
  // ledger of each tenant paid is recomputed once, at the end.
  FW_TRY_ASSIGN(rules, active_rules(db));
  FW_TRY_ASSIGN(tenants, read_rent_tenants(db, owner));
  // Stays empty when everything is reread for each transaction; the write step below tells the two
  // ways of working apart by this.
  std::optional<RentBook> book;
  std::vector<RentMonth> reread_months;           // when reading everything again for each transaction
  std::unordered_set<std::int64_t> settled_seen;  // month ids
  // One writer for the whole run, so its statements are prepared at most once each when preparing
  // succeeds.
  ChargeExpenseWriter charges(db);

  FW_TRY_ASSIGN(set_status, db.prepare("UPDATE bank_txn SET matched_status = ?1 WHERE id = ?2"));
  FW_TRY_ASSIGN(insert_match, db.prepare(R"sql(
    INSERT INTO payment_match (bank_txn_id, loyer_id, score, status, validated_at)
    VALUES (?1, ?2, ?3, 'validated', CURRENT_TIMESTAMP))sql"));
  // Reading everything again writes each payment at once (the rent book writes
  // them when the run settles): a month that had received nothing takes the
  // transfer's date as its payment date.
  FW_TRY_ASSIGN(add_payment, db.prepare(R"sql(
    UPDATE loyer_mensuel
       SET montant_locataire = ?1,
           paiement_date = CASE WHEN paiement_date IS NULL OR paiement_date = ''
                                     OR (montant_locataire = 0 AND montant_caf = 0) THEN ?2
                                ELSE paiement_date END,
           paiement_moyen = CASE WHEN paiement_moyen IS NULL OR paiement_moyen = '' THEN 'virement'
                                 ELSE paiement_moyen END
     WHERE id = ?3)sql"));
  // Prepared only if a rule that assigns something takes a line.
  std::optional<Statement> rule_assignment;
  auto mark = [&](std::int64_t id, std::string_view status) -> Status { return set_status.run(status, id); };

  // The transactions were read into a vector beforehand, so changing their status here does not
  // disturb the query that chose them.
  for (const auto& txn : open) {
    if (options.reread_each_transaction) {
      // Must come before the search below, whose result points into `rules`.
      FW_TRY_ASSIGN(reread, active_rules(db));
      rules = std::move(reread);
    }
    const std::string folded = fold_accents(txn.label);
    // Copies the texts of the transaction, so it is called only where an invoice is about to be
    // written.
    auto ref = [&] {
      return BankTxnRef{
          .txn_date = txn.txn_date, .label = txn.label, .amount_cents = txn.amount_cents, .txn_hash = txn.txn_hash};
    };

    // The keyword may stand anywhere in the label, even inside a word, and the sign of the amount
    // is not looked at. Being first, a rule wins over the charge words and the rent months.
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const Rule& candidate) {
      return folded.find(candidate.folded_keyword) != std::string::npos;
    });
    if (rule != rules.end()) {
      FW_TRY(mark(txn.id, rule->row.target_status));
      // A rule with a category assigns even when its type is not a charge; one with neither only
      // sets the status. For a credit the assignment is stored but the writer answers kNotADebit,
      // so no invoice is made.
      if (rule->row.assignment_type == assignment_type::kCharge || rule->row.charge_category_id) {
        FW_TRY_ASSIGN(assign, prepared(db, rule_assignment, kUpsertRuleAssignmentSql));
        FW_TRY(assign->run(txn.id, rule->row.charge_category_id, rule->row.assignment_type, kRuleNote));
        // An invoice that cannot be written leaves the status as the rule says.
        (void)charges.write(ref(), std::nullopt, rule->row.charge_category_id);
      }
      ++run.result.matched_count;
      continue;
    }

    // Limited to debits: a credit whose label holds "assurance" goes on to the rent step.
    if (txn.amount_cents.is_negative() && charge_keyword_in(folded)) {
      FW_TRY(mark(txn.id, matched_status::kChargeDetected));
      (void)charges.write(ref(), std::nullopt, std::nullopt);
      ++run.result.matched_count;
      continue;
    }

    if (txn.amount_cents.is_positive() && has_rent_trigger(folded)) {
      const auto key = matching_month_key(folded, txn.txn_date, current_year);
      const Money amount = txn.amount_cents;
      BestMonth best;
      if (options.reread_each_transaction) {
        FW_TRY_ASSIGN(found, best_by_reading_everything(db, owner, tenants, reread_months, folded, key, amount));
        best = found;
      } else {
        // Read once, at the first credit that needs it; an import without rent credits never reads
        // the months.
        if (!book) {
          FW_TRY_ASSIGN(read, RentBook::read(db, owner, tenants));
          book.emplace(std::move(read));
        }
        best = book->best_for(folded, key, amount);
      }
      // When no month is good enough, control falls through to the unrecognized mark at the end of
      // the loop.
      if (const RentMonth* chosen = best.match()) {
        // Copied before the payment is booked, so the steps below keep working from the amounts as
        // they were before this credit.
        const RentMonth month = *chosen;
        const std::string_view outcome = rent_outcome(month.received, amount, month.due);
        FW_TRY(mark(txn.id, outcome));
        // The validated row is what keeps this transaction out of later runs, even if its status
        // is partial_payment or rent_gap, which the opening query still accepts.
        FW_TRY(insert_match.run(txn.id, month.id, best.score()));
        if (book) {
          // Written with the month's totals when the run settles.
          FW_TRY(book->book(*chosen, amount, payment_day(txn.txn_date)));
        } else {
          // Passes the tenant's new total, not the increment: 200.00 already paid and a credit of
          // 450.00 store 650.00. The CASE tests in the same UPDATE still see the old amounts, so a
          // first payment is recognized as such.
          FW_TRY(add_payment.run(month.paid_by_tenant + amount, payment_day(txn.txn_date), month.id));
          // Has to follow the update, since it works from the stored amounts, and to precede the
          // next credit, which reads the months again.
          FW_TRY(recompute_month_totals(db, month.locataire_id, month.mois));
        }
        // Only an outcome of paid is reported; an overpayment beyond 1 euro is not. The set of ids
        // keeps a month from being listed twice.
        if (outcome == matched_status::kRentPaid && settled_seen.insert(month.id).second) {
          run.settled.emplace_back(month.locataire_id, month.mois);
        }
        ++run.result.matched_count;
        continue;
      }
    }

    // Not counted as matched. A line left partial_payment without a validated match also ends here
    // when nothing takes it this time.
    FW_TRY(mark(txn.id, matched_status::kUnrecognized));
  }
  // Writes what the book gathered, so it must run after the last credit and before success is
  // returned; an error here leaves the whole run to the caller's rollback.
  if (book) FW_TRY(book->settle());

  // Counts every transaction of the import, open or not, while matched_count covers this run
  // alone: with 40 lines of which 10 were open and 7 taken, the result says 40 and 7.
  FW_TRY_ASSIGN(total, count_import_transactions(db, import_id));
  run.result.imported_count = total;
  return run;
}

}  // namespace fw
