// Fuzzes the reading of a normalised bank statement with raw text. Every data
// line is either kept or named as rejected, every kept line has a possible date
// and an amount within bounds, and no two kept lines share a key.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "services/bank_statement.hpp"
#include "util/text.hpp"

namespace {

[[noreturn]] void violated(const char* what) {
  __builtin_printf("bank statement invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const fw::ParsedStatement statement = fw::parse_statement(content);

  if (statement.lines.size() + statement.rejected_lines.size() != statement.data_line_count)
    violated("kept + rejected != data lines");
  std::size_t newlines = 0;
  for (const char c : content) newlines += c == '\n';
  const std::size_t lines = content.empty() ? 0 : newlines + (content.back() == '\n' ? 0 : 1);
  if (statement.data_line_count != (lines == 0 ? 0 : lines - 1)) violated("data lines miscounted");

  std::set<std::string> keys;
  std::int64_t previous = 0;
  for (const auto& line : statement.lines) {
    if (line.date.empty()) violated("kept line without a date");
    if (fw::read_statement_date(line.date).kind == fw::StatementDate::Kind::kImpossible)
      violated("kept line with an impossible date");
    if (line.amount_cents > fw::kMaxStatementCents || line.amount_cents < -fw::kMaxStatementCents)
      violated("amount out of bounds");
    if (!keys.insert(line.key).second) violated("two kept lines share a key");
    if (static_cast<std::int64_t>(line.line_number) <= previous) violated("line numbers out of order");
    previous = static_cast<std::int64_t>(line.line_number);
  }
  for (const auto number : statement.rejected_lines) {
    if (number < 1 || number > static_cast<std::int64_t>(statement.data_line_count))
      violated("rejected line out of range");
  }

  // A lone amount field reads in a line as it reads alone, trimmed.
  if (size < 64 && content.find_first_of(";\n") == std::string_view::npos) {
    const auto cents = fw::parse_statement_cents(fw::trim(content));
    const auto line = fw::parse_statement("h\nd;l;r;" + std::string(content));
    if (cents.has_value() != (line.lines.size() == 1)) violated("amount kept or refused differently in a line");
    if (cents && line.lines.front().amount_cents != *cents) violated("amount read differently in a line");
  }
  return 0;
}
