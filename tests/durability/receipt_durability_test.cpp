// A receipt batch killed with SIGKILL at random moments: no file under a
// receipt's final name is ever cut short, and every recorded receipt names a
// whole file.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <random>

#include "durability/writer_log.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kReceiptRounds = 12;
constexpr int kTenants = 300;  // more than one chunk of the batch

// A whole PDF: its header, and its end-of-file marker at the end.
bool is_whole_pdf(const fs::path& path) {
  const std::string bytes = read_file(path);
  if (!bytes.starts_with("%PDF-")) return false;
  std::string_view text = bytes;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text.ends_with("%%EOF");
}

// The receipts under their final names that are not whole PDFs.
std::vector<std::string> cut_receipts(const fs::path& folder) {
  std::vector<std::string> cut;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const auto name = entry.path().filename().string();
    if (!name.starts_with("quittance_") || !name.ends_with(".pdf")) continue;
    if (!is_whole_pdf(entry.path())) cut.push_back(name);
  }
  return cut;
}

TEST(ReceiptDurabilityTest, BatchKilledMidwayLeavesNoHalfWrittenReceipt) {
  TempDir dir;
  const auto database = (dir / "fenwara.db").string();
  const fs::path documents = dir / "Documents";
  const fs::path receipts = documents / "quittances";
  const auto env = durability_child_env(dir.path());
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);

  std::chrono::milliseconds batch_time{0};
  int killed_in_batch = 0;
  for (int round = 0; round < kReceiptRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ChildProcess child(durability_child_binary(), {"receipts", database, documents.string(), std::to_string(kTenants)},
                       env);
    ASSERT_EQ(child.read_line(120s), "ready") << child.error_output();
    const auto ready = Clock::now();
    if (round == 0) {
      // The first round learns how long a batch takes.
      ASSERT_EQ(child.read_line(120s), "batch 1") << child.error_output();
      batch_time = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ready);
    } else {
      // Later batches can run faster than the first (warm caches): a batch
      // seen ending sooner shortens the span the kill times are drawn from.
      std::vector<std::string> lines;
      const auto batch_end =
          read_lines_until(child, ready + std::chrono::milliseconds(rng() % (2 * batch_time.count() + 1)), lines);
      if (batch_end) {
        batch_time = std::min(batch_time, std::chrono::duration_cast<std::chrono::milliseconds>(*batch_end - ready));
      }
      // A kill before the first batch's end lands inside a batch.
      if (lines.empty()) ++killed_in_batch;
    }
    child.kill(SIGKILL);
    const auto code = child.wait(10s);
    ASSERT_TRUE(code.has_value());
    ASSERT_EQ(*code, -SIGKILL) << "the batch stopped by itself: " << child.error_output();

    const auto cut = cut_receipts(receipts);
    ASSERT_TRUE(cut.empty()) << cut.size() << " receipts cut short, first: " << cut.front();
    auto db = Database::open(database, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db.has_value()) << db.error();
    auto recorded = db->query_all<std::string>("SELECT pdf_path FROM quittance WHERE pdf_path IS NOT NULL");
    ASSERT_TRUE(recorded.has_value()) << recorded.error();
    for (const auto& path : *recorded) EXPECT_TRUE(is_whole_pdf(path)) << path;
  }
  EXPECT_GE(killed_in_batch, kReceiptRounds / 4) << "too few kills landed inside a batch";
}

}  // namespace
}  // namespace fw::test
