// Importing and matching a statement of 10,000 lines (the rents of 300 tenants
// over 24 months, charge debits, unknown lines) against plain inserts of the
// same rows in one transaction; and the same ten times over (3,000 tenants,
// 100,000 lines), whose time per line should stay that of 10,000. No landlord
// is set: no receipt is rendered.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "commands/bank.hpp"
#include "commands/bank_matching.hpp"
#include "services/bank_statement.hpp"
#include "services/owner_scope_service.hpp"

namespace {

// The statement of scale 1 (10,000 lines) and of scale 10 (100,000 lines).
constexpr int kMatchingMonths = 24;
constexpr int kLinesPerScale = 10'000;
int tenants_of(int scale) { return 300 * scale; }
int charges_of(int scale) { return 1'800 * scale; }
int unknown_of(int scale) { return kLinesPerScale * scale - tenants_of(scale) * kMatchingMonths - charges_of(scale); }

constexpr std::array<std::string_view, 12> kMonthNames = {"JANVIER",   "FEVRIER", "MARS",     "AVRIL",
                                                          "MAI",       "JUIN",    "JUILLET",  "AOUT",
                                                          "SEPTEMBRE", "OCTOBRE", "NOVEMBRE", "DECEMBRE"};

// A first name no other tenant's label holds: "Xaab", "Xaac"...
std::string tenant_word(int i) {
  return fmt::format("X{}{}{}", static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
                     static_cast<char>('a' + i % 26));
}

int rent_cents(int i) { return 45'000 + i * 137; }

std::string statement(int scale) {
  std::string text = "date;libellé;référence;montant\n";
  for (int m = 0; m < kMatchingMonths; ++m) {
    const int year = 2023 + m / 12;
    const int month = m % 12 + 1;
    for (int i = 0; i < tenants_of(scale); ++i) {
      const int cents = rent_cents(i);
      text +=
          fmt::format("{:04}-{:02}-05;VIR RECU LOYER {} {} DURAND;R{}-{};{},{:02}\n", year, month,
                      kMonthNames[static_cast<std::size_t>(month - 1)], tenant_word(i), m, i, cents / 100, cents % 100);
    }
  }
  for (int i = 0; i < charges_of(scale); ++i) {
    static constexpr std::array<std::string_view, 3> kWords = {"PRLV ASSURANCE PNO", "ECHEANCE PRET", "PRLV EDF"};
    text += fmt::format("{:02}/{:02}/2024;{} {};C{};-{},{:02}\n", 1 + i % 28, 1 + i % 12, kWords[i % 3], i, i,
                        20 + i % 300, i % 100);
  }
  for (int i = 0; i < unknown_of(scale); ++i)
    text += fmt::format("2024-06-{:02};CB MAGASIN {};U{};-{},50\n", 1 + i % 28, i, i, 5 + i % 90);
  return text;
}

// The tenants and their unpaid months of one scale, in a database of its own
// (fenwara-bench-bank-matching-<lines> under the temporary folder).
fw::AppState& matching_state(int scale) {
  static std::map<int, std::unique_ptr<fw::AppState>> states;
  auto& slot = states[scale];
  if (slot) return *slot;
  slot = [scale] {
    const auto folder =
        fw::bench::fresh_folder("fenwara-bench-bank-matching-" + std::to_string(kLinesPerScale * scale));
    auto opened = fw::bench::open_bench_state(folder, folder);
    auto& db = opened->connection;
    auto owner = fw::resolve_active_owner(db);
    auto tx = db.begin_immediate();
    if (!owner || !tx) std::abort();
    for (int i = 0; i < tenants_of(scale); ++i) {
      const double loyer = (rent_cents(i) - 5'000) / 100.0;
      if (!db.exec("INSERT INTO locataire (nom, loyer, charges, owner_id) VALUES (?1, ?2, 50, ?3)",
                   tenant_word(i) + " Durand", loyer, *owner))
        std::abort();
      const auto tenant = db.last_insert_rowid();
      for (int m = 0; m < kMatchingMonths; ++m) {
        const std::string mois = fmt::format("{:04}-{:02}", 2023 + m / 12, m % 12 + 1);
        if (!db.exec("INSERT INTO loyer_mensuel (locataire_id, mois, total_du, reste_a_charge, owner_id) "
                     "VALUES (?1, ?2, ?3, ?3, ?4)",
                     tenant, mois, rent_cents(i) / 100.0, *owner))
          std::abort();
      }
    }
    if (!tx->commit()) std::abort();
    return opened;
  }();
  return *slot;
}

void clear_matching(fw::AppState& state) {
  if (!state.connection.exec_script(R"sql(
        DELETE FROM payment_match; DELETE FROM bank_txn_assignment; DELETE FROM bank_txn;
        DELETE FROM bank_statement_import; DELETE FROM charge_expense;
        UPDATE loyer_mensuel SET montant_locataire = 0, paiement_date = NULL, paiement_moyen = NULL,
               total_percu = 0, reste_a_charge = total_du, encours_cumule = 0;)sql"))
    std::abort();
}

void BM_ImportAndMatchBank(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0)) / kLinesPerScale;
  auto& app = matching_state(scale);
  const std::string content = statement(scale);
  for (auto _ : state) {
    state.PauseTiming();
    clear_matching(app);
    state.ResumeTiming();
    auto imported = fw::import_bank_csv(app, "Compte principal", content);
    if (!imported || imported->imported_count != kLinesPerScale * scale) {
      state.SkipWithError("import failed");
      break;
    }
    auto matched = fw::auto_match_bank_transactions(app, imported->import_id);
    if (!matched || matched->matched_count != tenants_of(scale) * kMatchingMonths + charges_of(scale)) {
      state.SkipWithError(matched ? "unexpected matched count" : matched.error().c_str());
      break;
    }
  }
}

// The same rows, already parsed, written with one prepared insert.
void BM_PlainMatchingInserts(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0)) / kLinesPerScale;
  auto& app = matching_state(scale);
  const auto parsed = fw::parse_statement(statement(scale));
  auto& db = app.connection;
  if (!db.exec("INSERT INTO bank_account (label) SELECT 'Compte principal' WHERE NOT EXISTS "
               "(SELECT 1 FROM bank_account)"))
    std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    clear_matching(app);
    state.ResumeTiming();
    if (auto done = fw::bench::insert_raw_statement(db, parsed); !done) {
      state.SkipWithError(done.error().c_str());
      break;
    }
  }
}

}  // namespace

// The argument is the number of lines.
BENCHMARK(BM_PlainMatchingInserts)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAndMatchBank)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

FW_BENCH_RATIO(bank_matching,
               "import_bank_csv + auto_match_bank_transactions of 10,000 lines / plain inserts of the same rows",
               "BM_ImportAndMatchBank/10000", "BM_PlainMatchingInserts/10000");
FW_BENCH_SCALED_RATIO(bank_matching_scale, "import and matching, time per line at 100,000 lines / at 10,000 lines",
                      "BM_ImportAndMatchBank/100000", "BM_ImportAndMatchBank/10000", 0.1);
