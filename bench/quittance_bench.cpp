// Generating the month's receipts of 300 tenants through the command, against
// drawing the same 300 pages with libharu alone.

#include <benchmark/benchmark.h>
#include <hpdf.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "commands/quittance.hpp"
#include "pdf/quittance_pdf.hpp"

namespace {

namespace fs = std::filesystem;

// Measures producing a month's receipts at three depths: the whole command against a database, the
// receipt renderer alone (to files or to memory), and bare libharu calls drawing the same kind of
// page. The databases are built on first use and shared, and sample_content repeats their figures
// so that the renderer draws comparable pages. The libharu loop is the anchor for three of the
// ratios; the fourth compares the command with itself at 5,000 and 300 tenants, per receipt.
constexpr int kReceiptTenants = 300;
constexpr int kManyTenants = 5000;
constexpr const char* kMonth = "2024-03";

struct ReceiptDatabase {
  fs::path folder;
  std::unique_ptr<fw::AppState> state;

  // The tenant count goes into the folder name, so the two databases of this file stay apart.
  explicit ReceiptDatabase(int tenants = kReceiptTenants)
      : folder(fw::bench::fresh_folder("fenwara-bench-quittance-" + std::to_string(tenants))) {
    state = fw::bench::open_bench_state(folder, folder / "Documents");
    auto& conn = state->connection;
    // One commit for all rows: 5,000 tenants make four rows each, 20,000 inserts that would
    // otherwise be committed one by one.
    auto tx = conn.begin_immediate();
    (void)conn.exec(R"sql(
      INSERT INTO bailleur (owner_id, nom, societe, adresse, codepostal, ville, siret)
      VALUES (1, 'Jean Dupré', 'SCI Les Tilleuls', '3 rue des Écoles', '75005', 'Paris', '123 456 789 00012'))sql");
    for (int i = 0; i < tenants; ++i) {
      (void)conn.exec(R"sql(
        INSERT INTO locataire (nom, adresse, codepostal, ville, logement, email, loyer, charges, owner_id)
        VALUES (?1, '12 avenue Foch', '69006', 'Lyon', 'Appartement 3B', 'zoe@example.test', 650, 50, 1))sql",
                      "Locataire " + std::to_string(i));
      // Must be read before the next insert, which would change it; the month row and both expense
      // rows hang on this id. The totals in the month row are written ready-made and have to
      // agree: 650 + 50 + 30 = 730 due, 500 + 150 = 650 received, 730 - 650 = 80 left, and the
      // expenses 12.5 + 17.5 = 30.
      const auto id = conn.last_insert_rowid();
      (void)conn.exec(R"sql(
        INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, paiement_date, total_depenses,
                                   total_du, total_percu, reste_a_charge, encours_cumule, owner_id)
        VALUES (?1, ?2, 500, 150, '2024-03-05', 30, 730, 650, 80, 120, 1))sql",
                      id, kMonth);
      (void)conn.exec("INSERT INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, 'Eau', 12.5)", id,
                      kMonth);
      (void)conn.exec("INSERT INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, 'Ménage', 17.5)", id,
                      kMonth);
    }
    if (!tx || !tx->commit()) std::abort();
  }
};

ReceiptDatabase& receipt_database() {
  static ReceiptDatabase database;
  return database;
}

ReceiptDatabase& large_receipt_database() {
  // Kept apart from the small database and built on first use, so a run that filters out the
  // 5,000-tenant benchmark does not pay for filling it.
  static ReceiptDatabase database(kManyTenants);
  return database;
}

// Whole euros to cents: euros(650) is 65,000 cents. Amounts with a fraction go through from_cents
// directly.
fw::Money euros(std::int64_t whole) { return fw::Money::from_cents(whole * 100); }

// Carries the same landlord, address, amounts and expenses as the rows of ReceiptDatabase; just
// the tenant's number varies with i. Change one and the other has to follow, or the renderer and
// the command no longer draw like pages.
fw::ReceiptContent sample_content(int i) {
  fw::ReceiptContent content;
  content.landlord = {"Jean Dupré", "SCI Les Tilleuls", "3 rue des Écoles", "75005", "Paris", "123 456 789 00012", ""};
  content.tenant = {"Locataire " + std::to_string(i),
                    "12 avenue Foch",
                    "69006",
                    "Lyon",
                    "Appartement 3B",
                    "zoe@example.test",
                    euros(650),
                    euros(50)};
  // Filled by position, and the amounts share one type, so a swapped pair would still compile. In
  // order: 500 from the tenant, 150 CAF, 30 expenses, 730 due, 650 received, 80 left, 120 running
  // balance.
  content.month = {
      kMonth,    std::string("2024-03-05"), euros(500), euros(150), euros(30), euros(730), euros(650), euros(80),
      euros(120)};
  content.expenses = {{"Eau", fw::Money::from_cents(1250)}, {"Ménage", fw::Money::from_cents(1750)}};
  return content;
}

void BM_GenerateAllForMonth(benchmark::State& state) {
  auto& database = receipt_database();
  for (auto _ : state) {
    // Nothing is deleted between runs, so from the second run on the month has been generated
    // before; the benchmark still expects the full count of 300 each time.
    auto generated = fw::generate_all_locataires_for_mois(*database.state, kMonth);
    if (!generated || *generated != kReceiptTenants) {
      state.SkipWithError(generated ? "wrong count" : generated.error().c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kReceiptTenants);
}

void BM_GenerateAllForMonth5000(benchmark::State& state) {
  auto& database = large_receipt_database();
  for (auto _ : state) {
    auto generated = fw::generate_all_locataires_for_mois(*database.state, kMonth);
    if (!generated || *generated != kManyTenants) {
      state.SkipWithError(generated ? "wrong count" : generated.error().c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kManyTenants);
}

// The same page drawn by our renderer and written as the command writes it.
void BM_RenderReceiptFiles(benchmark::State& state) {
  // Fetching the folder builds the database if need be, and does so before the timed loop.
  const fs::path folder = receipt_database().folder / "render";
  for (auto _ : state) {
    for (int i = 0; i < kReceiptTenants; ++i) {
      // File names depend on i alone, so later runs write r0.pdf to r299.pdf again instead of
      // piling up new files. Building the content is part of the measured time.
      auto done = fw::render_quittance_pdf(folder / ("r" + std::to_string(i) + ".pdf"), sample_content(i));
      if (!done) state.SkipWithError(done.error().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kReceiptTenants);
}

// The same page drawn by our renderer into memory only.
void BM_RenderReceiptInMemory(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kReceiptTenants; ++i) {
      auto bytes = fw::render_quittance_document(sample_content(i));
      if (!bytes) state.SkipWithError(bytes.error().c_str());
      // Makes the result count as used, so the compiler cannot drop the work that produced it.
      benchmark::DoNotOptimize(bytes);
    }
  }
  state.SetItemsProcessed(state.iterations() * kReceiptTenants);
}

// libharu alone: the same texts at the same places, saved straight to a file.
void BM_LibharuAlone(benchmark::State& state) {
  const fs::path folder = receipt_database().folder / "plain";
  // libharu does not create missing directories, so the folder must exist before the first save.
  fs::create_directories(folder);
  // Points per millimetre, about 2.83: PDF units are 1/72 inch and an inch is 25.4 mm. A line at x
  // 20, y 275 lands at about 56.7 and 779.5 points, with y counted up from the bottom edge.
  constexpr float mm = 72.0f / 25.4f;
  struct Line {
    const char* font;
    // The size is in points already; x and y are in millimetres and are converted when drawn.
    float size, x, y;
    // A \x escape swallows every hex digit after it, so a literal is split where the next letter
    // is one of a to f: \xc9 is closed before coles, whose c would otherwise join the escape.
    const char* text;
  };
  // WinAnsi bytes, as the renderer hands them to libharu.
  static const Line lines[] = {
      {"Helvetica-Oblique", 8.8f, 20, 275.0f, "SCI Les Tilleuls"},
      {"Helvetica-Oblique", 8.8f, 20, 270.2f, "Jean Dupr\xe9"},
      {"Helvetica-Oblique", 8.8f, 20, 265.4f,
       "3 rue des \xc9"
       "coles"},
      {"Helvetica-Oblique", 8.8f, 20, 260.6f, "75005 Paris"},
      {"Helvetica-Oblique", 8.8f, 20, 255.8f, "SIRET : 123 456 789 00012"},
      {"Helvetica-Oblique", 8.8f, 118, 275.0f, "Locataire"},
      {"Helvetica-Oblique", 8.8f, 118, 270.2f, "12 avenue Foch"},
      {"Helvetica-Oblique", 8.8f, 118, 265.4f, "69006 Lyon"},
      {"Helvetica-Oblique", 8.8f, 118, 260.6f, "Logement : Appartement 3B"},
      {"Helvetica-Oblique", 8.8f, 118, 255.8f, "Email : zoe@example.test"},
      {"Helvetica-Bold", 16, 52, 231.8f, "QUITTANCE DE LOYER"},
      {"Helvetica", 11, 80, 223.8f, "Mois de mars 2024"},
      {"Helvetica", 11, 20, 201.8f,
       "Je soussign\xe9, Jean Dupr\xe9, repr\xe9sentant de la soci\xe9t\xe9 SCI Les Tilleuls,"},
      {"Helvetica", 11, 20, 194.6f, "certifie avoir re\xe7u de Locataire la somme de 650.00 EUR au titre du loyer."},
      {"Helvetica", 11, 20, 187.4f,
       "Date de r\xe9"
       "ception : 05/03/2024."},
      {"Helvetica", 11, 20, 180.2f,
       "P\xe9riode concern\xe9"
       "e : mars 2024."},
      {"Helvetica-Bold", 11.2f, 20, 166.2f, "DETAIL FINANCIER"},
      {"Helvetica", 10.8f, 30, 156.2f, "Loyer hors charges 650.00 EUR"},
      {"Helvetica", 10.8f, 30, 149.0f, "Charges 50.00 EUR"},
      {"Helvetica", 10.8f, 30, 141.8f, "D\xe9penses compl\xe9mentaires 30.00 EUR"},
      {"Helvetica", 10.8f, 33, 134.6f, "- Eau 12.50 EUR"},
      {"Helvetica", 10.8f, 33, 127.4f, "- M\xe9nage 17.50 EUR"},
      {"Helvetica-Bold", 10.8f, 26, 120.2f, "Total du 730.00 EUR"},
      {"Helvetica", 10.8f, 30, 111.4f, "Paiement locataire 500.00 EUR"},
      {"Helvetica", 10.8f, 30, 104.2f, "Versement CAF 150.00 EUR"},
      {"Helvetica-Bold", 10.8f, 26, 97.0f, "Total per\xe7u 650.00 EUR"},
      {"Helvetica", 10.8f, 30, 89.8f, "Reste \xe0 charge 80.00 EUR"},
      {"Helvetica", 10.8f, 30, 82.6f, "Encours global 120.00 EUR"},
      {"Helvetica", 11, 120, 75.0f, "Fait le 05/03/2024"},
      {"Helvetica", 11, 120, 69.0f, "Jean Dupr\xe9 - SCI Les Tilleuls"},
  };
  for (auto _ : state) {
    for (int i = 0; i < kReceiptTenants; ++i) {
      // A new document for each receipt, as one file holds one page; fonts and encoder settings
      // belong to the document and are set up again each time.
      HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
      HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
      HPDF_SetCurrentEncoder(pdf, "WinAnsiEncoding");
      HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, "Quittance - Locataire - mars 2024");
      HPDF_Page page = HPDF_AddPage(pdf);
      HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
      for (const auto& line : lines) {
        // Text operators are valid just between BeginText and EndText. A text object per line lets
        // TextOut take page positions for each line on its own.
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, HPDF_GetFont(pdf, line.font, "WinAnsiEncoding"), line.size);
        HPDF_Page_TextOut(page, line.x * mm, line.y * mm, line.text);
        HPDF_Page_EndText(page);
      }
      // Path drawing is not allowed inside a text object, so the rule comes after the last
      // EndText. It runs 170 mm across, from x 20 to x 190, between the address block and the
      // title.
      HPDF_Page_MoveTo(page, 20 * mm, 247.8f * mm);
      HPDF_Page_LineTo(page, 190 * mm, 247.8f * mm);
      HPDF_Page_Stroke(page);
      if (HPDF_SaveToFile(pdf, (folder / ("p" + std::to_string(i) + ".pdf")).c_str()) != HPDF_OK) {
        state.SkipWithError("libharu could not write");
      }
      // Releases the page and fonts along with the document; without it each of the 300 documents
      // per run would stay in memory.
      HPDF_Free(pdf);
    }
  }
  state.SetItemsProcessed(state.iterations() * kReceiptTenants);
}

// Wall time: writing and syncing files is part of the work.
BENCHMARK(BM_GenerateAllForMonth)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// One iteration is enough here, as it already covers 5,000 receipts.
BENCHMARK(BM_GenerateAllForMonth5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RenderReceiptFiles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RenderReceiptInMemory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LibharuAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Iterations(5) and UseRealTime() both add to the registered name, in this order, so changing
// either above means changing these strings too.
FW_BENCH_RATIO(quittance_all, "generate_all_locataires_for_mois, 300 tenants / libharu alone, 300 pages",
               "BM_GenerateAllForMonth/iterations:5/real_time", "BM_LibharuAlone/iterations:5/real_time");
// The scale 300 / 5,000 = 0.06 turns a ratio of run times into one of times per receipt. If 300
// receipts took 600 ms and 5,000 took 10,000 ms, the raw ratio of 16.67 becomes 1.00: cost grows
// in step with the number of tenants.
FW_BENCH_SCALED_RATIO(quittance_scale, "time per receipt, 5,000 tenants / 300 tenants",
                      "BM_GenerateAllForMonth5000/iterations:1/real_time",
                      "BM_GenerateAllForMonth/iterations:5/real_time", double(kReceiptTenants) / kManyTenants);
FW_BENCH_RATIO(quittance_render, "receipt renderer writing 300 files / libharu alone, 300 pages",
               "BM_RenderReceiptFiles/iterations:5/real_time", "BM_LibharuAlone/iterations:5/real_time");
// The anchor's time includes writing its files while the numerator writes none, so this ratio does
// not compare drawing alone.
FW_BENCH_RATIO(quittance_memory, "receipt renderer in memory / libharu alone writing files",
               "BM_RenderReceiptInMemory/iterations:5/real_time", "BM_LibharuAlone/iterations:5/real_time");

}  // namespace
