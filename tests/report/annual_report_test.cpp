/*
 * Checks the annual report from its SQL query to the files it produces. Tests insert tenants and
 * monthly rents, then either call the row loader directly or run an export command and read the
 * file back. The loader tests cover which months belong to a year, how amounts add up in cents and
 * whether the query uses its index. The export tests compare CSV text byte for byte and inspect
 * workbook cells. Others exercise the file layer: unique names, temporary files, and the guarantee
 * that existing files survive.
 */
#include "commands/annual_report.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "services/report_files.hpp"
#include "support/process.hpp"
#include "support/report_reading.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// The header ends its own line, so the extra newline that tests append to it stands for the blank
// line before a total.
const std::string kCsvHeader =
    "Mois;Loyers encaisses;Charges recuperees estimees;Depenses mensuelles;Total percu;Reste a charge\n";

// With the error code, a folder that does not exist gives an empty list instead of an exception,
// so callers can check "no file" without knowing whether the folder was created. Directory order
// is unspecified, hence the sort.
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class AnnualReportTest : public AppFixture {
 protected:
  // The CASE has no ELSE, so a tenant that is not deleted gets a NULL deleted_at.
  std::int64_t tenant(const std::string& nom, double charges, std::int64_t owner = 1, bool deleted = false) {
    return insert(
        "INSERT INTO locataire (nom, charges, owner_id, deleted_at) VALUES (?1, ?2, ?3, CASE WHEN ?4 THEN "
        "CURRENT_TIMESTAMP END)",
        nom, charges, owner, deleted);
  }
  // The rent row is stored under owner 1 whatever the owner of its tenant. Both locataire_part and
  // caf count towards the rent collected.
  void rent(std::int64_t locataire, const std::string& mois, double locataire_part, double caf, double depenses,
            double percu, double reste) {
    sql("INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, total_depenses, total_percu, "
        "reste_a_charge, owner_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1)",
        locataire, mois, locataire_part, caf, depenses, percu, reste);
  }
  // A null target selects the default reports folder under the documents directory.
  fs::path export_csv(std::int32_t year, const Json& target = nullptr) {
    const Json path = ok("export_annual_report_csv", {{"year", year}, {"targetDir", target}});
    return fs::path(path.get<std::string>());
  }
};

// 0.125 is exact in binary, so it is a true tie and goes to the even digit, 0,12. 12.345 is stored
// slightly above its decimal value and rounds up to 12,35. A small negative keeps its sign as
// -0,00, and thousands get no separator.
TEST(FormatAmountFr, TwoDecimalsWithAComma) {
  struct Case {
    double value;
    const char* want;
  };
  for (const auto& c : std::initializer_list<Case>{{1234.5, "1234,50"},
                                                   {-12.345, "-12,35"},
                                                   {0.125, "0,12"},
                                                   {0.0, "0,00"},
                                                   {-0.001, "-0,00"},
                                                   {1234567.891, "1234567,89"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(format_amount_fr(c.value), c.want);
  }
}

TEST_F(AnnualReportTest, AggregatesEveryOwnerAndDeletedTenantsInCents) {
  const std::int64_t other = add_owner("SCI Voisine");
  const std::int64_t a = tenant("A", 50.10);
  const std::int64_t b = tenant("B", 20.00, other);
  const std::int64_t gone = tenant("Parti", 7.00, 1, true);
  const std::int64_t orphan = tenant("Supprime", 1000.00);
  rent(a, "2024-03", 400.10, 100.20, 10.00, 500.30, 0.00);
  rent(b, "2024-03", 300.00, 0.00, 0.00, 300.00, 12.34);
  rent(gone, "2024-03", 0.10, 0.20, 0.00, 0.30, 0.00);
  // "2024-3" is a month text of its own: it is not merged with "2024-03", and it sorts after
  // "2024-04" because '3' is greater than '0'.
  rent(a, "2024-3", 1.00, 0.00, 0.00, 1.00, 0.00);
  rent(b, "2024-04", 10.00, 0.00, 0.00, 10.00, 0.00);
  // The large amounts make it obvious if this row is counted once its tenant is gone.
  rent(orphan, "2024-03", 9999.00, 0.00, 0.00, 9999.00, 0.00);
  // None of these three belongs to 2024: the first lacks the dash, the second is another year, and
  // the third has a further digit where the dash should be.
  rent(a, "2024", 5.00, 0.00, 0.00, 5.00, 0.00);
  rent(b, "2023-12", 5.00, 0.00, 0.00, 5.00, 0.00);
  rent(b, "20245-01", 5.00, 0.00, 0.00, 5.00, 0.00);
  sql("PRAGMA foreign_keys = OFF");
  sql("DELETE FROM locataire WHERE id = ?1", orphan);
  sql("PRAGMA foreign_keys = ON");

  auto rows = load_annual_report_rows(db(), 2024);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].mois, "2024-03");
  // 400.10 + 100.20 + 300.00 + 0.10 + 0.20 gives 80060 cents. The other owner's tenant and the
  // soft-deleted one both count, while the rent whose tenant row is missing does not.
  EXPECT_EQ((*rows)[0].loyers_encaisses.cents(), 40010 + 10020 + 30000 + 10 + 20);
  // Charges come from the tenants that have a rent row in the month: 50.10 + 20.00 + 7.00 here,
  // but only B's 20.00 in "2024-04".
  EXPECT_EQ((*rows)[0].charges_recuperees_estimees.cents(), 5010 + 2000 + 700);
  EXPECT_EQ((*rows)[0].depenses_mensuelles.cents(), 1000);
  EXPECT_EQ((*rows)[0].total_percu.cents(), 50030 + 30000 + 30);
  EXPECT_EQ((*rows)[0].reste_a_charge.cents(), 1234);
  EXPECT_EQ((*rows)[1].mois, "2024-04");
  EXPECT_EQ((*rows)[1].charges_recuperees_estimees.cents(), 2000);
  EXPECT_EQ((*rows)[2].mois, "2024-3");
  EXPECT_EQ((*rows)[2].charges_recuperees_estimees.cents(), 5010);
}

// The statements the connection runs while `run` runs, with their bound values.
std::vector<std::string> statements_run(Database& db, const std::function<void()>& run) {
  std::vector<std::string> seen;
  // A lambda without captures converts to the C callback SQLite expects, so the vector travels
  // through the context pointer. For this event the third argument is the prepared statement.
  auto trace = [](unsigned, void* context, void* statement, void*) -> int {
    // The expanded text can be null when memory runs out. Otherwise it belongs to the caller and
    // must be released with sqlite3_free.
    if (char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement))) {
      static_cast<std::vector<std::string>*>(context)->emplace_back(text);
      sqlite3_free(text);
    }
    return 0;
  };
  sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, trace, &seen);
  run();
  // The callback holds a pointer to the local vector, so it is removed before the function
  // returns. Left in place, the next statement on this connection would write through a dangling
  // pointer.
  sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
  return seen;
}

TEST_F(AnnualReportTest, TheYearIsReadThroughTheMonthIndex) {
  const std::int64_t a = tenant("A", 10);
  for (int month = 1; month <= 12; ++month) {
    // The neighbouring years give the index range something to exclude on both sides.
    for (int year : {2023, 2024, 2025}) rent(a, fmt::format("{}-{:02}", year, month), 100, 0, 0, 100, 0);
  }
  for (std::int32_t year : {2024, 0, -5}) {
    SCOPED_TRACE(year);
    const auto statements = statements_run(db(), [&] { ASSERT_TRUE(load_annual_report_rows(db(), year)); });
    // Exactly one statement is expected, so the plan examined below is that of the whole load.
    ASSERT_EQ(statements.size(), 1u);
    ASSERT_NE(statements[0].find("loyer_mensuel"), std::string::npos);
    // The plan's rows: id, parent, unused, detail.
    auto plan = db().query_all_with("EXPLAIN QUERY PLAN " + statements[0],
                                    [](const Row& row) -> Result<std::string> { return row.get<std::string>(3); });
    ASSERT_TRUE(plan) << plan.error();
    std::string details;
    for (const auto& step : *plan) details += step + "\n";
    // Both bounds must appear, which means a range search and not a walk over the whole index.
    // SQLite prints > and < here for inclusive bounds too.
    EXPECT_NE(details.find("idx_loyer_mois (mois>? AND mois<?)"), std::string::npos) << details;
    // A temporary B-tree would mean a separate sort. Its absence shows that grouping and ordering
    // both follow the index.
    EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << details;
  }
}

// The months a year selects are those whose text begins with "<year>-", as the
// pattern "<year>-%" selects them, whatever the year's sign or width.
TEST_F(AnnualReportTest, TheYearSelectsThePlainPrefix) {
  const std::int64_t a = tenant("A", 0);
  // The texts crowd the edges of the range. In byte order ',' comes just before '-' and '.' just
  // after, so "2024,01" and "2024." lie right outside, while "2024-" and "2024-" followed by a
  // high byte lie inside. Others vary the sign, the leading zeros or the number of digits.
  const std::vector<std::string> months = {"",
                                           "2024",
                                           "2024-",
                                           "2024-03",
                                           "2024-3",
                                           "2024.",
                                           "2024,01",
                                           "2024/01",
                                           "2024-\x7f",
                                           "2024-\xc3\xa9",
                                           "20245-01",
                                           "2024-03;x",
                                           " 2024-01",
                                           "02024-01",
                                           "0",
                                           "0-",
                                           "0-01",
                                           "00-01",
                                           "-0-01",
                                           "+0-01",
                                           "0.5",
                                           "-5",
                                           "-5-",
                                           "-5-03",
                                           "-50-01",
                                           "-5.",
                                           "-5,",
                                           "-",
                                           "--5-01",
                                           "1-01",
                                           "10-01",
                                           "-1-01",
                                           "-10-01",
                                           "-2147483648-01",
                                           "2147483647-12",
                                           "2147483647.",
                                           "-2147483648"};
  // The texts are all different, so each forms its own group and a selected month appears exactly
  // once.
  for (const auto& mois : months) rent(a, mois, 1, 0, 0, 1, 0);
  // The two limits of the type show that the prefix and its upper bound are built correctly for
  // the longest years. Year 5 matches no text at all and must give an empty list.
  for (std::int32_t year : {2024, 0, -5, 1, -1, 10, 5, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(year);
    const std::string prefix = std::to_string(year) + "-";
    std::vector<std::string> want;
    for (const auto& mois : months) {
      if (mois.starts_with(prefix)) want.push_back(mois);
    }
    // std::string compares bytes as unsigned values, the same order as SQLite's default collation,
    // so the lists can be compared directly even with the non-ASCII month.
    std::sort(want.begin(), want.end());
    // The prefix holds only digits and dashes, so the appended % is the only wildcard. This query
    // checks the expected list itself before the loader is held to it.
    auto like =
        db().query_all<std::string>("SELECT mois FROM loyer_mensuel WHERE mois LIKE ?1 ORDER BY mois", prefix + "%");
    ASSERT_TRUE(like) << like.error();
    EXPECT_EQ(*like, want);

    auto rows = load_annual_report_rows(db(), year);
    ASSERT_TRUE(rows) << rows.error();
    std::vector<std::string> got;
    for (const auto& row : *rows) got.push_back(row.mois);
    EXPECT_EQ(got, want);
  }
}

TEST_F(AnnualReportTest, CsvOfAYearWithoutRows) {
  const fs::path path = export_csv(2024);
  EXPECT_EQ(path.parent_path(), documents / "reports");
  EXPECT_TRUE(path.filename().string().starts_with("releve_annuel_2024_"));
  EXPECT_EQ(path.extension(), ".csv");
  // The time in the name varies, so only its length is compared with a sample.
  EXPECT_EQ(path.filename().string().size(), std::string("releve_annuel_2024_20250114_093005.csv").size());
  // A year without rows still gets its header and a total line of zeros.
  EXPECT_EQ(read_file(path), "Releve annuel Fenwara;2024\n\n" + kCsvHeader + "\nTOTAL;0,00;0,00;0,00;0,00;0,00\n");
}

TEST_F(AnnualReportTest, CsvOfThreeMonthsByteForByte) {
  const std::int64_t a = tenant("A", 45.5);
  const std::int64_t b = tenant("B", 0.1);
  // Two tenants share January: 700 + 100 + 0.10 + 0.20 = 800,30 of rent and 45.50 + 0.10 = 45,60
  // of charges.
  rent(a, "2024-01", 700.0, 100.0, 0.0, 800.0, 0.0);
  rent(b, "2024-01", 0.1, 0.2, 0.0, 0.3, -0.3);
  rent(a, "2024-02", 1234.5, 0.0, 12.25, 1234.5, 100.0);
  rent(a, "2024-12", 1000000.0, 0.0, 0.0, 0.0, 1000000.0);
  // The total sums the month lines, for instance 800,30 + 1234,50 + 1000000,00 = 1002034,80 of
  // rent. Amounts use a comma for decimals and no grouping, however large.
  EXPECT_EQ(read_file(export_csv(2024)), "Releve annuel Fenwara;2024\n\n" + kCsvHeader +
                                             "2024-01;800,30;45,60;0,00;800,30;-0,30\n"
                                             "2024-02;1234,50;45,50;12,25;1234,50;100,00\n"
                                             "2024-12;1000000,00;45,50;0,00;0,00;1000000,00\n"
                                             "\n"
                                             "TOTAL;1002034,80;136,60;12,25;2034,80;1000099,70\n");
}

TEST_F(AnnualReportTest, HalfCentsRoundAwayFromZero) {
  const std::int64_t a = tenant("A", 0.005);
  // The double nearest 2.675 is slightly below it, so printing it directly with two decimals would
  // give 2.67. The expected 2,68 comes from the conversion to cents. Likewise 0.125 becomes 0,13
  // here, whereas format_amount_fr alone gives 0,12. Negative amounts mirror the positive ones.
  rent(a, "2024-05", 2.675, 0, 0.125, -0.125, -2.675);
  EXPECT_EQ(read_file(export_csv(2024)), "Releve annuel Fenwara;2024\n\n" + kCsvHeader +
                                             "2024-05;2,68;0,01;0,13;-0,13;-2,68\n"
                                             "\n"
                                             "TOTAL;2,68;0,01;0,13;-0,13;-2,68\n");
}

TEST_F(AnnualReportTest, CsvMonthTextsAreQuotedOrPrefixed) {
  const std::int64_t a = tenant("A", 0);
  // A separator, a quote and a line break each force quoting, and an inner quote is doubled. The
  // fourth text needs a different treatment and belongs to year -5.
  rent(a, "2024-03;x", 1, 0, 0, 1, 0);
  rent(a, "2024-0\"3", 2, 0, 0, 2, 0);
  rent(a, "2024-0\n3", 3, 0, 0, 3, 0);
  rent(a, "-5-03", 4, 0, 0, 4, 0);
  // The rows follow byte order after the common "2024-0": line break, quote, then the digit 3.
  EXPECT_EQ(read_file(export_csv(2024)), "Releve annuel Fenwara;2024\n\n" + kCsvHeader +
                                             "\"2024-0\n3\";3,00;0,00;0,00;3,00;0,00\n"
                                             "\"2024-0\"\"3\";2,00;0,00;0,00;2,00;0,00\n"
                                             "\"2024-03;x\";1,00;0,00;0,00;1,00;0,00\n"
                                             "\n"
                                             "TOTAL;6,00;0,00;0,00;6,00;0,00\n");
  const fs::path negative = export_csv(-5);
  EXPECT_TRUE(negative.filename().string().starts_with("releve_annuel_-5_"));
  // The apostrophe keeps a spreadsheet from reading a text that starts with a minus sign as a
  // formula. Only the month cell gets it.
  EXPECT_EQ(read_file(negative), "Releve annuel Fenwara;-5\n\n" + kCsvHeader +
                                     "'-5-03;4,00;0,00;0,00;4,00;0,00\n\nTOTAL;4,00;0,00;0,00;4,00;0,00\n");
}

TEST_F(AnnualReportTest, YearZeroHasItsOwnPatternAndName) {
  const std::int64_t a = tenant("A", 0);
  rent(a, "0-01", 1, 0, 0, 1, 0);
  // "00-01" does not start with "0-", so it stays out of year 0 and out of the total.
  rent(a, "00-01", 2, 0, 0, 2, 0);
  const fs::path path = export_csv(0);
  EXPECT_TRUE(path.filename().string().starts_with("releve_annuel_0_"));
  EXPECT_EQ(read_file(path), "Releve annuel Fenwara;0\n\n" + kCsvHeader +
                                 "0-01;1,00;0,00;0,00;1,00;0,00\n\nTOTAL;1,00;0,00;0,00;1,00;0,00\n");
}

TEST_F(AnnualReportTest, TargetFolderIsTrimmedAndMustBeAbsolute) {
  // A target made only of blanks counts as none and falls back to the default folder.
  EXPECT_EQ(export_csv(2024, " \t ").parent_path(), documents / "reports");
  const fs::path chosen = dir / "mes exports";
  // The no-break space at the end is trimmed as well as ordinary blanks, while the space inside
  // the folder name is kept.
  EXPECT_EQ(export_csv(2024, "  " + chosen.string() + "\u00a0").parent_path(), chosen);

  for (const char* command : {"export_annual_report_csv", "export_annual_report_pdf", "export_annual_report_excel"}) {
    SCOPED_TRACE(command);
    // The surrounding spaces are removed before the check, and the path that remains is still
    // relative.
    EXPECT_EQ(err(command, {{"year", 2024}, {"targetDir", " relatif/exports "}}),
              "Le dossier d'export doit être un chemin absolu.");
    // The refusal must come before any folder is created in the working directory.
    EXPECT_FALSE(fs::exists("relatif"));
  }
}

TEST_F(AnnualReportTest, ExportsInTheSameSecondNeverReplaceAFile) {
  const fs::path folder = dir / "out";
  std::vector<fs::path> paths;
  // The three exports usually fall within one second, where the time in the name cannot tell them
  // apart. If the clock ticks in between, the expectations still hold.
  for (int i = 0; i < 3; ++i) paths.push_back(export_csv(2024, folder.string()));
  EXPECT_EQ(files_in(folder).size(), 3u);
  std::sort(paths.begin(), paths.end());
  // After sorting, equal paths would be neighbours, so unique finding nothing to remove proves
  // that all three differ.
  EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());

  // Names within one second: the first free of "name", "name (2)", "name (3)".
  const fs::path fixed = dir / "fixed";
  fs::create_directories(fixed);
  { std::ofstream(fixed / "r.csv") << "kept"; }
  for (const char* want : {"r (2).csv", "r (3).csv"}) {
    // Each round asks for the same name and publishes before the next begins. The first finds
    // "r.csv" taken and gets "(2)", the second finds both taken and gets "(3)".
    auto file = ReportFile::create(fixed, "r.csv");
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->write("new"));
    auto path = file->publish();
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, fixed / want);
    EXPECT_EQ(read_file(*path), "new");
  }
  EXPECT_EQ(read_file(fixed / "r.csv"), "kept");
  // The original and the two published files are all that is left, so no temporary file remains.
  EXPECT_EQ(files_in(fixed).size(), 3u);
}

TEST_F(AnnualReportTest, AnExportNeverReplacesAFileOfItsName) {
  const fs::path folder = dir / "out";
  fs::create_directories(folder);
  struct Case {
    const char* command;
    const char* extension;
  };
  for (const auto& c : std::initializer_list<Case>{{"export_annual_report_csv", ".csv"},
                                                   {"export_annual_report_pdf", ".pdf"},
                                                   {"export_annual_report_excel", ".xlsx"}}) {
    SCOPED_TRACE(c.command);
    // The names of this second and the next ones are taken already.
    const auto now = std::chrono::system_clock::now();
    std::vector<fs::path> kept;
    // Three seconds are reserved because the export reads the clock itself, a little later than
    // the test. It has to choose its name within that span to meet a taken one.
    for (int s = 0; s < 3; ++s) {
      kept.push_back(folder / report_file_name("releve_annuel", 2024, now + std::chrono::seconds(s), c.extension));
      std::ofstream(kept.back()) << "kept";
    }
    const fs::path path(ok(c.command, {{"year", 2024}, {"targetDir", folder.string()}}).get<std::string>());
    EXPECT_TRUE(path.filename().string().ends_with(std::string(" (2)") + c.extension)) << path;
    EXPECT_NE(read_file(path), "kept");
    for (const auto& file : kept) EXPECT_EQ(read_file(file), "kept") << file;
  }
  // Each of the three formats leaves its three kept files and one export: 3 x 4 = 12.
  EXPECT_EQ(files_in(folder).size(), 12u);
}

TEST_F(AnnualReportTest, AFailedQueryLeavesNoFile) {
  sql("PRAGMA foreign_keys = OFF");
  sql("DROP TABLE loyer_mensuel");
  // The replacement table has a month but no amounts, so the report query fails on a missing
  // column. Foreign keys are off so that they do not interfere with the drop.
  sql("CREATE TABLE loyer_mensuel (id INTEGER PRIMARY KEY, mois TEXT)");
  const fs::path folder = dir / "out";
  for (const char* command : {"export_annual_report_csv", "export_annual_report_pdf", "export_annual_report_excel"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(err(command, {{"year", 2024}, {"targetDir", folder.string()}}).find("no such column"), std::string::npos);
    // This holds whether the folder was never created or was left empty.
    EXPECT_TRUE(files_in(folder).empty());
  }
}

TEST_F(AnnualReportTest, AnUnfinishedReportFileIsDropped) {
  const fs::path folder = dir / "out";
  fs::create_directories(folder);
  {
    // The inner block ends the object's life without a call to publish, which is what has to
    // remove the partial file.
    auto file = ReportFile::create(folder, "releve_annuel_2024_20250114_093005.csv");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("partial"));
    // The temporary name must be one the cleanup recognises, or a file left by a crashed export
    // would never be cleared.
    EXPECT_TRUE(is_report_temp_file(file->temp_path().filename().string()));
  }
  EXPECT_TRUE(files_in(folder).empty());
}

TEST_F(AnnualReportTest, AnExportClearsOnlyItsOwnAbandonedFiles) {
  const fs::path folder = dir / "out";
  fs::create_directories(folder);
  // An abandoned file is a report name followed by .tmp and eight lower-case hexadecimal digits.
  // The year may be negative and the extension may differ from that of the export now running.
  const std::vector<std::string> abandoned = {"releve_annuel_2024_20250114_093005.csv.tmp0123abcd",
                                              "releve_annuel_-5_20250114_093005.xlsx.tmpffffffff"};
  // Each of these misses the pattern in one way, except the last: a finished report, upper-case
  // digits, seven digits, another document's prefix and an unrelated name. The last one matches
  // fully and is protected only by its lock.
  const std::vector<std::string> others = {"releve_annuel_2024_20250114_093005.csv",
                                           "releve_annuel_2024_20250114_093005.csv.tmp0123ABCD",
                                           "releve_annuel_2024_20250114_093005.csv.tmp0123abc",
                                           "quittance_2024_03.pdf.tmp0123abcd",
                                           "notes.txt",
                                           "releve_annuel_2024_20250114_093006.pdf.tmp00000000"};
  for (const auto& name : abandoned) std::ofstream(folder / name) << "x";
  for (const auto& name : others) std::ofstream(folder / name) << "x";
  // The last one is held by a writer still at work.
  const int held = ::open((folder / others.back()).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  const fs::path path = export_csv(2024, folder.string());
  ::close(held);
  for (const auto& name : abandoned) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
  // The survivors plus the new export. Together with the checks by name, this rules out leftover
  // temporary files.
  EXPECT_EQ(files_in(folder).size(), others.size() + 1);
  EXPECT_TRUE(fs::exists(path));
}

// ---- the workbook ---------------------------------------------------------------

TEST_F(AnnualReportTest, WorkbookOfAYearWithoutRows) {
  const Json path = ok("export_annual_report_excel", {{"year", 2024}, {"targetDir", nullptr}});
  const fs::path file(path.get<std::string>());
  EXPECT_EQ(file.parent_path(), documents / "reports");
  EXPECT_EQ(file.extension(), ".xlsx");
  EXPECT_TRUE(file.filename().string().starts_with("releve_annuel_2024_"));
  // The workbook is read back into JSON, with cells keyed by their address and sheet-wide facts
  // beside them.
  const Json book = read_workbook(file);
  EXPECT_EQ(book["sheets"], Json::array({"Releve annuel"}));
  const Json& cells = book["cells"];
  // The title, year included, spans the table's six columns, so that it shows whole.
  EXPECT_EQ(cells["A1"]["value"], "Releve annuel Fenwara 2024");
  EXPECT_TRUE(cells["A1"]["bold"]);
  // The merged range keeps its value in A1 alone.
  EXPECT_FALSE(cells.contains("B1"));
  EXPECT_EQ(book["merged"], Json::array({"A1:F1"}));
  double merged_width = 0;  // in characters of the sheet's font
  for (const auto& [letter, width] : book["widths"].items()) merged_width += width.get<double>();
  // The title has 26 characters, so the columns together must be wider than 52. The factor of two
  // leaves room for a title drawn larger than the sheet's font.
  EXPECT_GT(merged_width, 2.0 * static_cast<double>(cells["A1"]["value"].get<std::string>().size()));
  EXPECT_TRUE(cells["A2"]["value"].get<std::string>().starts_with("Genere le "));
  // Only the length is compared, because the time changes with each run.
  EXPECT_EQ(cells["A2"]["value"].get<std::string>().size(), std::string("Genere le 14/01/2025 09:30").size());
  // Months start in row 5, under the headers of row 4. With none, row 5 is the blank line before
  // the total in row 6.
  EXPECT_FALSE(cells.contains("A5"));
  EXPECT_EQ(cells["A6"]["value"], "TOTAL");
  EXPECT_TRUE(cells["A6"]["bold"]);
  for (const char* cell : {"B6", "C6", "D6", "E6", "F6"}) {
    SCOPED_TRACE(cell);
    // A zero is written as a real number and not as text or an empty cell, so a spreadsheet can
    // calculate with it.
    EXPECT_EQ(cells[cell]["value"], 0);
    EXPECT_EQ(cells[cell]["type"], "n");
    EXPECT_TRUE(cells[cell]["bold"]);
    EXPECT_EQ(cells[cell]["format"], "#,##0.00");
  }
  EXPECT_EQ(book["max_row"], 6);
  // Totals are stored as values, so they show even in a reader that does not calculate.
  EXPECT_EQ(book["formulas"], 0);
  // Printed landscape, one page wide, the header row on every page.
  EXPECT_EQ(book["printing"], Json::parse(R"({"orientation": "landscape", "fit_to_page": true, "fit_width": 1,
                                              "fit_height": 0, "title_rows": "$4:$4"})"));
  EXPECT_EQ(files_in(documents / "reports").size(), 1u);  // the writer's working files are gone
}

TEST_F(AnnualReportTest, WorkbookOfTwelveMonths) {
  const std::int64_t a = tenant("A", 45.5);
  for (int month = 1; month <= 12; ++month) {
    // Only December has something left to pay, so the column's total must equal that single -0.30.
    rent(a, fmt::format("2024-{:02}", month), 700.1, 100.0, 0.0, 800.1, month == 12 ? -0.3 : 0.0);
  }
  const fs::path file(ok("export_annual_report_excel", {{"year", 2024}, {"targetDir", nullptr}}).get<std::string>());
  const Json book = read_workbook(file);
  const Json& cells = book["cells"];
  const char* headers[] = {"Mois",        "Loyers encaisses", "Charges recuperees estimees", "Depenses mensuelles",
                           "Total percu", "Reste a charge"};
  for (int col = 0; col < 6; ++col) {
    const std::string cell = std::string(1, static_cast<char>('A' + col)) + "4";
    SCOPED_TRACE(cell);
    EXPECT_EQ(cells[cell]["value"], headers[col]);
    EXPECT_TRUE(cells[cell]["bold"]);
    EXPECT_EQ(cells[cell]["align"], "center");
  }
  EXPECT_EQ(cells["A5"]["value"], "2024-01");
  // The month is stored as text. As a date, a spreadsheet would display it in its own format.
  EXPECT_EQ(cells["A5"]["type"], "s");
  EXPECT_EQ(cells["A16"]["value"], "2024-12");
  EXPECT_EQ(cells["B5"]["value"], 800.1);
  EXPECT_EQ(cells["B5"]["type"], "n");
  EXPECT_FALSE(cells["B5"]["bold"]);
  EXPECT_EQ(cells["B5"]["format"], "#,##0.00");
  EXPECT_EQ(cells["C5"]["value"], 45.5);
  EXPECT_EQ(cells["F16"]["value"], -0.3);
  // Twelve months fill rows 5 to 16. Row 17 stays blank and the total follows in row 18.
  EXPECT_FALSE(cells.contains("A17"));
  EXPECT_EQ(cells["A18"]["value"], "TOTAL");
  // The comparison is exact. The rows hold whole cents, 12 x 80010 = 960120, so no binary rounding
  // error builds up as it could when adding 800.1 twelve times.
  EXPECT_EQ(cells["B18"]["value"], 9601.2);
  EXPECT_EQ(cells["C18"]["value"], 546.0);
  EXPECT_EQ(cells["F18"]["value"], -0.3);
  EXPECT_TRUE(cells["B18"]["bold"]);
  const Json widths = {{"A", 14}, {"B", 18}, {"C", 27}, {"D", 20}, {"E", 14}, {"F", 16}};
  for (const auto& [letter, width] : widths.items()) {
    SCOPED_TRACE(letter);
    // Column widths in an xlsx file include some cell padding, a fraction of a character, hence
    // the tolerance.
    EXPECT_NEAR(book["widths"][letter].get<double>(), width.get<double>(), 0.75);
  }
  EXPECT_EQ(book["formulas"], 0);
}

TEST_F(AnnualReportTest, WorkbookOfANegativeYearKeepsItsSign) {
  const fs::path file(ok("export_annual_report_excel", {{"year", -5}, {"targetDir", nullptr}}).get<std::string>());
  EXPECT_TRUE(file.filename().string().starts_with("releve_annuel_-5_"));
  // The year is part of the title text, so its minus sign shows there as well as in the file name.
  EXPECT_EQ(read_workbook(file)["cells"]["A1"]["value"], "Releve annuel Fenwara -5");
}

}  // namespace
}  // namespace fw::test
