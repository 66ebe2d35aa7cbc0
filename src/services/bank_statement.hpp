#pragma once
// The normalised bank statement sent by the bank page: a header line, then one
// line "date;libellé;référence;montant" per operation. Reading it is pure:
// the import stores what this yields.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/texts/bank.hpp"

namespace fw {

// The largest statement accepted, in bytes (as the bank page reads files).
inline constexpr std::size_t kMaxStatementBytes = std::size_t{10} * 1024 * 1024;

// Amounts beyond this many cents, either sign, are refused: a double still
// holds every cent up to it.
inline constexpr std::int64_t kMaxStatementCents = (std::int64_t{1} << 53) - 1;

// One operation read from a data line, trimmed, with its duplicate key.
struct StatementLine {
  std::size_t line_number = 0;  // data lines count from 1, after the header
  std::string date;
  std::string label;
  std::string reference;
  std::int64_t amount_cents = 0;
  std::string key;
};

struct ParsedStatement {
  std::vector<StatementLine> lines;
  std::vector<std::int64_t> rejected_lines;  // line numbers, ascending
  std::size_t data_line_count = 0;           // lines.size() + rejected_lines.size()
};

// The amount in euros written as decimal text ("-42,5", ".5", "12.") in cents.
// None when the text is not a plain decimal number with at most two decimals
// (no exponent), or is beyond kMaxStatementCents: a statement never holds a
// fraction of a cent, so "1.234" or "1e9" is a misread column, never rounded.
std::optional<std::int64_t> parse_statement_cents(std::string_view text);

// How a statement's date text reads. Three numbers joined by one separator
// ("/", "." or "-"), followed by nothing or by a non-digit (a time), are a
// day: day, month and a year of two or four digits, or a four-digit year
// first. Such numbers naming no calendar day ("31/02/2026", "00/00/0000",
// "2026-13-45") make the date impossible; any other text is free text.
struct StatementDate {
  enum class Kind { kDay, kImpossible, kFreeText };
  Kind kind = Kind::kFreeText;
  std::chrono::year_month_day day{};  // when kind is kDay
};
StatementDate read_statement_date(std::string_view text);

// The duplicate key of an operation: date, label, reference and cents joined
// by "|", with "\" and "|" inside the texts written "\\" and "\|".
std::string statement_key(std::string_view date, std::string_view label, std::string_view reference,
                          std::int64_t cents);

// Reads the statement. A data line is rejected when it has under four fields,
// an empty or impossible date, or an amount that does not read. The n-th line (n >= 2) of
// the statement with the same key gets "|#n" added to its key, so real
// repeated operations are all kept while a re-imported file matches.
ParsedStatement parse_statement(std::string_view content);

}  // namespace fw
