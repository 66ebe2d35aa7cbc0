#include "util/yaml_nesting.hpp"

#include <string>
#include <vector>

namespace fw {

namespace {

// The length of the line break at `at` (LF, CR LF, CR, NEL, LS or PS, as the
// YAML scanner reads them); 0 when there is none.
std::size_t break_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  switch (byte(at)) {
    case '\n':
      return 1;
    case '\r':
      return byte(at + 1) == '\n' ? 2 : 1;
    case 0xC2:
      return byte(at + 1) == 0x85 ? 2 : 0;
    case 0xE2:
      return byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9) ? 3 : 0;
    default:
      return 0;
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_flow_indicator(char c) { return c == ',' || c == '[' || c == ']' || c == '{' || c == '}'; }

class NestingScan {
 public:
  NestingScan(std::string_view text, std::size_t max_depth) : text_(text), max_(max_depth) {}

  Status run() {
    while (at_ < text_.size()) {
      if (at_line_start_) {
        at_line_start_ = false;
        if (mode_ != Mode::SingleQuoted && mode_ != Mode::DoubleQuoted) start_line();
        continue;
      }
      if (const std::size_t length = break_length(text_, at_)) {
        at_ += length;
        line_start_ = at_;
        ++line_;
        at_line_start_ = true;
        after_blank_ = true;
        continue;
      }
      FW_TRY(step());
    }
    return {};
  }

 private:
  enum class Mode { Token, Plain, SingleQuoted, DoubleQuoted, BlockScalar };

  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
  bool blank_or_end(std::size_t i) const { return i >= text_.size() || is_blank(text_[i]) || break_length(text_, i); }
  std::size_t column() const { return at_ - line_start_; }

  void skip_to_line_end() {
    while (at_ < text_.size() && !break_length(text_, at_)) ++at_;
  }

  Status refuse() const {
    return fail("nesting deeper than " + std::to_string(max_) + " levels at line " + std::to_string(line_ + 1) +
                " column " + std::to_string(column() + 1));
  }

  Status check() const {
    if (indents_.size() + flow_ > max_) return refuse();
    return {};
  }

  enum class Kind { Mapping, Sequence, IndentlessSequence };
  struct Level {
    std::size_t column;
    Kind kind;
  };

  // A block collection at `col`: a level when it is deeper than the innermost
  // one, or a sequence at the column of its mapping.
  Status open_block(std::size_t col, Kind kind) {
    if (indents_.empty() || col > indents_.back().column) {
      indents_.push_back({col, kind});
    } else if (kind == Kind::Sequence && col == indents_.back().column && indents_.back().kind == Kind::Mapping) {
      indents_.push_back({col, Kind::IndentlessSequence});
    }
    return check();
  }
  std::size_t innermost_column() const { return indents_.empty() ? 0 : indents_.back().column; }

  // The indentation of a new line closes the block collections deeper than
  // it, ends a block scalar or continues a plain scalar.
  void start_line() {
    std::size_t first = at_;
    while (first < text_.size() && text_[first] == ' ') ++first;
    const std::size_t indent = first - at_;
    const bool empty = first >= text_.size() || break_length(text_, first) || text_[first] == '\t';
    if (flow_ > 0) {
      at_ = first;
      return;
    }
    if (mode_ == Mode::BlockScalar) {
      if (empty || indent > block_indent_) {
        skip_to_line_end();
        return;
      }
      mode_ = Mode::Token;
    }
    if (empty) {
      at_ = first;
      return;
    }
    if (text_[first] == '#') {
      mode_ = Mode::Token;
      at_ = first;
      skip_to_line_end();
      return;
    }
    if (mode_ == Mode::Plain && (indents_.empty() || indent > indents_.back().column)) {
      at_ = first;
      return;
    }
    mode_ = Mode::Token;
    while (!indents_.empty() && indents_.back().column > indent) indents_.pop_back();
    // A sequence at its mapping's column ends at the mapping's next key.
    if (!indents_.empty() && indents_.back().kind == Kind::IndentlessSequence && indents_.back().column == indent &&
        !(text_[first] == '-' && blank_or_end(first + 1))) {
      indents_.pop_back();
    }
    at_ = first;
    if (indent == 0) {
      const std::string_view rest = text_.substr(first);
      if (rest.starts_with('%')) {
        skip_to_line_end();
      } else if ((rest.starts_with("---") || rest.starts_with("...")) && blank_or_end(first + 3)) {
        indents_.clear();
        at_ += 3;
      }
    }
  }

  Status step() {
    const char c = text_[at_];
    switch (mode_) {
      case Mode::BlockScalar:
        skip_to_line_end();
        return {};
      case Mode::SingleQuoted:
        if (c == '\'' && at(at_ + 1) == '\'') {
          at_ += 2;
        } else {
          if (c == '\'') mode_ = Mode::Token;
          ++at_;
        }
        return {};
      case Mode::DoubleQuoted:
        if (c == '\\') {
          ++at_;
          // An escaped character, never an escaped line break: that one is counted as a line.
          if (at_ < text_.size() && !break_length(text_, at_)) ++at_;
        } else {
          if (c == '"') mode_ = Mode::Token;
          ++at_;
        }
        return {};
      case Mode::Plain:
        if ((c == ':' && (blank_or_end(at_ + 1) || (flow_ > 0 && is_flow_indicator(at(at_ + 1))))) ||
            (flow_ > 0 && is_flow_indicator(c))) {
          mode_ = Mode::Token;  // the indicator is read as a token
          return {};
        }
        if (c == '#' && after_blank_) {
          mode_ = Mode::Token;
          skip_to_line_end();
          return {};
        }
        after_blank_ = is_blank(c);
        ++at_;
        return {};
      case Mode::Token:
        return token(c);
    }
    return {};
  }

  Status token(char c) {
    if (is_blank(c)) {
      after_blank_ = true;
      ++at_;
      return {};
    }
    if (c == '#') {
      skip_to_line_end();
      return {};
    }
    after_blank_ = false;
    const std::size_t col = column();
    const bool block = flow_ == 0;
    switch (c) {
      case '[':
      case '{':
        if (block) key_column_ = col;
        ++flow_;
        FW_TRY(check());
        ++at_;
        return {};
      case ']':
      case '}':
        if (flow_ > 0) --flow_;
        ++at_;
        return {};
      case ',':
        ++at_;
        return {};
      case '-':
        if (!block || !blank_or_end(at_ + 1)) break;
        FW_TRY(open_block(col, Kind::Sequence));
        ++at_;
        return {};
      case '?':
        if (block && !blank_or_end(at_ + 1)) break;
        if (block) FW_TRY(open_block(col, Kind::Mapping));
        ++at_;
        return {};
      case ':':
        if (block && !blank_or_end(at_ + 1)) break;
        // The value of a simple key opens a mapping at the key's column.
        if (block) FW_TRY(open_block(key_column_, Kind::Mapping));
        ++at_;
        return {};
      case '\'':
      case '"':
        if (block) key_column_ = col;
        mode_ = c == '\'' ? Mode::SingleQuoted : Mode::DoubleQuoted;
        ++at_;
        return {};
      case '|':
      case '>':
        if (!block) break;
        // Its lines are the ones indented deeper than the innermost collection (at least one space).
        mode_ = Mode::BlockScalar;
        block_indent_ = innermost_column();
        skip_to_line_end();
        return {};
      case '&':
      case '!':
      case '*':
        // An anchor, a tag or an alias: one word.
        while (at_ < text_.size() && !blank_or_end(at_) && !(flow_ > 0 && is_flow_indicator(text_[at_]))) ++at_;
        return {};
      default:
        break;
    }
    if (block) key_column_ = col;
    mode_ = Mode::Plain;
    ++at_;
    return {};
  }

  std::string_view text_;
  std::size_t max_;
  std::size_t at_ = 0;
  std::size_t line_ = 0;
  std::size_t line_start_ = 0;
  bool at_line_start_ = true;
  bool after_blank_ = true;
  Mode mode_ = Mode::Token;
  std::size_t flow_ = 0;
  std::vector<Level> indents_;  // the open block collections
  std::size_t key_column_ = 0;  // where the latest token of the block context began
  std::size_t block_indent_ = 0;
};

}  // namespace

Status check_yaml_nesting(std::string_view text, std::size_t max_depth) { return NestingScan(text, max_depth).run(); }

}  // namespace fw
