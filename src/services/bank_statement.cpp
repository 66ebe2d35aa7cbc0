/*
 * Turns the text of a semicolon-separated statement into operations, keeping nothing between
 * calls. parse_statement cuts the content into lines and fields, then passes the trimmed date and
 * amount to the two readers, whose verdicts decide whether the line is kept or its number is
 * recorded as rejected. Kept lines get a key built from their trimmed texts and cents, and a count
 * local to the call tells repeats apart. The readers share one digit scanner that moves a cursor
 * through the text.
 */
#include "services/bank_statement.hpp"

#include <algorithm>
#include <unordered_map>

#include "util/text.hpp"

namespace fw {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Appends the text with "\" and "|" escaped, so that the joined fields read back one way only.
void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\\' || c == '|') out += '\\';
    out += c;
  }
}

// The value of at most 16 decimal digits (2^53 - 1 has 16).
std::optional<std::int64_t> small_number(std::string_view digits) {
  if (digits.size() > 16) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Leaves `at` on the first non-digit; an empty result means there was no digit there and `at` has
// not moved.
std::string_view digits_from(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return text.substr(start, at - start);
}

}  // namespace

std::optional<std::int64_t> parse_statement_cents(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::string_view whole = digits_from(text, at);
  std::string_view fraction;
  if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
    ++at;
    fraction = digits_from(text, at);
  }
  // Anything left after the number refuses it, as does a lone sign or separator; "12." passes
  // because one side has digits.
  if (at != text.size() || fraction.size() > 2 || (whole.empty() && fraction.empty())) return std::nullopt;

  // Leading zeros go first so that they don't count towards the length limit; "000" becomes empty
  // and reads as 0.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  // Past 14 digits of euros the cents exceed kMaxStatementCents.
  if (whole.size() > 14) return std::nullopt;
  std::int64_t cents = *small_number(whole) * 100;
  // A single decimal is tenths: "42,5" gives 4200 + 50 = 4250, while "42,05" gives 4205.
  if (!fraction.empty()) cents += (fraction[0] - '0') * 10 + (fraction.size() == 2 ? fraction[1] - '0' : 0);
  if (cents > kMaxStatementCents) return std::nullopt;
  return negative ? -cents : cents;
}

StatementDate read_statement_date(std::string_view text) {
  std::size_t at = 0;
  std::string_view numbers[3];
  char separator = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Whatever follows the third number is not looked at, so a time after the date is ignored.
    numbers[i] = digits_from(text, at);
    if (numbers[i].empty()) return {};
    if (i == 2) break;
    if (at == text.size()) return {};
    const char c = text[at++];
    if (i == 0) {
      if (c != '/' && c != '.' && c != '-') return {};
      separator = c;
    } else if (c != separator) {
      return {};
    }
  }

  const StatementDate impossible{.kind = StatementDate::Kind::kImpossible, .day = {}};
  const bool year_first = numbers[0].size() == 4;
  const std::string_view year = year_first ? numbers[0] : numbers[2];
  const std::string_view month = numbers[1];
  const std::string_view day = year_first ? numbers[2] : numbers[0];
  // These lengths are checked before any conversion, so small_number below always has a value to
  // dereference.
  if (day.size() > 2 || month.size() > 2 || (year.size() != 4 && year.size() != 2)) return impossible;
  // A two-digit year is of this century; there is no year 0.
  const auto year_number = static_cast<int>(*small_number(year)) + (year.size() == 2 ? 2000 : 0);
  const std::chrono::year_month_day date{std::chrono::year(year_number),
                                         std::chrono::month(static_cast<unsigned>(*small_number(month))),
                                         std::chrono::day(static_cast<unsigned>(*small_number(day)))};
  if (year_number == 0 || !date.ok()) return impossible;
  return {.kind = StatementDate::Kind::kDay, .day = date};
}

std::string statement_key(std::string_view date, std::string_view label, std::string_view reference,
                          std::int64_t cents) {
  std::string key;
  // The 24 covers the three bars and the up to 20 characters of a 64-bit number; escapes can still
  // make the key grow.
  key.reserve(date.size() + label.size() + reference.size() + 24);
  append_escaped(key, date);
  key += '|';
  append_escaped(key, label);
  key += '|';
  append_escaped(key, reference);
  key += '|';
  key += std::to_string(cents);
  return key;
}

ParsedStatement parse_statement(std::string_view content) {
  ParsedStatement out;
  std::unordered_map<std::string, std::int64_t> seen;
  const auto lines = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
  out.lines.reserve(lines);
  seen.reserve(lines);
  std::size_t line_start = 0;
  std::size_t line_index = 0;
  // A final newline adds no line, but a blank line in the middle counts as data and is rejected
  // for its missing fields.
  while (line_start < content.size()) {
    std::size_t line_end = content.find('\n', line_start);
    const std::size_t next = line_end == std::string_view::npos ? content.size() : line_end + 1;
    if (line_end == std::string_view::npos) line_end = content.size();
    std::string_view line = content.substr(line_start, line_end - line_start);
    line_start = next;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line_index++ == 0) continue;  // the header, whatever it holds

    const std::size_t number = line_index - 1;
    ++out.data_line_count;
    std::string_view fields[4];
    std::size_t field_count = 0;
    std::size_t field_start = 0;
    // The fourth field stops at the next semicolon, so further fields are ignored.
    while (field_count < 4) {
      const std::size_t semicolon = line.find(';', field_start);
      fields[field_count++] = line.substr(
          field_start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - field_start);
      if (semicolon == std::string_view::npos) break;
      field_start = semicolon + 1;
    }
    const auto reject = [&] { out.rejected_lines.push_back(static_cast<std::int64_t>(number)); };
    if (field_count < 4) {
      reject();
      continue;
    }
    const std::string_view date = trim(fields[0]);
    const auto cents = parse_statement_cents(trim(fields[3]));
    // A free-text date is accepted; only an empty or impossible one rejects the line.
    if (date.empty() || read_statement_date(date).kind == StatementDate::Kind::kImpossible || !cents) {
      reject();
      continue;
    }
    // The date stays as written, so "1/2/2026" and "01/02/2026" give different keys, whereas
    // "42,5" and "42.50" both become 4250.
    StatementLine parsed{number, std::string(date), std::string(trim(fields[1])), std::string(trim(fields[2])), *cents,
                         {}};
    parsed.key = statement_key(parsed.date, parsed.label, parsed.reference, parsed.amount_cents);
    // Counted under the key without suffix, so a third identical line gets "|#3"; rejected lines
    // never reach this count.
    const std::int64_t occurrence = ++seen[parsed.key];
    if (occurrence >= 2) parsed.key += "|#" + std::to_string(occurrence);
    out.lines.push_back(std::move(parsed));
  }
  return out;
}

}  // namespace fw
