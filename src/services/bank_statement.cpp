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

}  // namespace

std::optional<std::int64_t> parse_statement_cents(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

  // The significant digits, integer part then fraction, and how many belong to the fraction.
  std::string digits;
  std::size_t integer_digits = 0;
  std::size_t fraction_digits = 0;
  while (at < text.size() && is_digit(text[at])) digits += text[at++], ++integer_digits;
  if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
    ++at;
    while (at < text.size() && is_digit(text[at])) digits += text[at++], ++fraction_digits;
  }
  if (integer_digits + fraction_digits == 0) return std::nullopt;

  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponent_negative = text[at++] == '-';
    if (at == text.size() || !is_digit(text[at])) return std::nullopt;
    // Past a million the answer is already decided (0, or too large).
    while (at < text.size() && is_digit(text[at])) {
      if (exponent < 1'000'000) exponent = exponent * 10 + (text[at] - '0');
      ++at;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;

  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  const std::string_view significant = std::string_view(digits).substr(first);

  // cents = significant × 10^scale
  const std::int64_t scale = exponent - static_cast<std::int64_t>(fraction_digits) + 2;
  std::int64_t cents = 0;
  if (scale >= 0) {
    if (static_cast<std::int64_t>(significant.size()) + scale > 16) return std::nullopt;
    cents = *small_number(significant);
    for (std::int64_t i = 0; i < scale; ++i) cents *= 10;
  } else {
    const auto dropped = static_cast<std::size_t>(-scale);
    if (dropped > significant.size()) return 0;  // below half a cent
    const auto kept = significant.substr(0, significant.size() - dropped);
    auto value = small_number(kept);
    if (!value) return std::nullopt;
    // Half a cent or more rounds away from zero: the first dropped digit decides.
    cents = *value + (significant[kept.size()] >= '5' ? 1 : 0);
  }
  if (cents > kMaxStatementCents) return std::nullopt;
  return negative ? -cents : cents;
}

std::string statement_key(std::string_view date, std::string_view label, std::string_view reference,
                          std::int64_t cents) {
  std::string key;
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
    if (date.empty() || !cents) {
      reject();
      continue;
    }
    StatementLine parsed{number, std::string(date), std::string(trim(fields[1])), std::string(trim(fields[2])), *cents,
                         {}};
    parsed.key = statement_key(parsed.date, parsed.label, parsed.reference, parsed.amount_cents);
    const std::int64_t occurrence = ++seen[parsed.key];
    if (occurrence >= 2) parsed.key += "|#" + std::to_string(occurrence);
    out.lines.push_back(std::move(parsed));
  }
  return out;
}

}  // namespace fw
