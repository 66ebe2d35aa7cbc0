/*
 * Parses argument text into a Json tree and writes JSON pieces as text. For parsing, the library's
 * event reader drives ArgumentsBuilder, which places each value in the innermost open container
 * through put() and keeps a stack of those containers with the keys seen in each. The writers
 * append to the caller's string and must produce the same bytes as dump_compact, as they stand in
 * for it. describe_json_value and format_float supply the wording of type errors.
 */
#include "util/json.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string_view>
#include <vector>

#include "util/text.hpp"

namespace fw {

namespace {

// Builds the value like the library's own DOM reader, but notes repeated keys.
class ArgumentsBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Keeps a reference to root, which must outlive the builder.
  explicit ArgumentsBuilder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(number_integer_t v) { return put(v); }
  bool number_unsigned(number_unsigned_t v) { return put(v); }
  bool number_float(number_float_t v, const string_t&) { return put(v); }
  bool string(string_t& v) { return put(std::move(v)); }
  bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) {
    // put() has just stored the empty container and left last_ on it, so last_ is read at once,
    // before another value moves it.
    Json* object = put(Json::object()) ? last_ : nullptr;
    stack_.push_back({object, {}, {}});
    return true;
  }
  bool key(string_t& k) {
    auto& frame = stack_.back();
    // insert() reports false for a key already seen in this object. Duplicates are a set too, so a
    // key given three times is listed once.
    if (!frame.seen.insert(k).second) frame.duplicates.insert(k);
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() {
    auto& frame = stack_.back();
    // Example: {"a":1,"a":2} ends as "a" with 2, plus the marker key holding ["a"]. An object
    // without repeats gets no marker entry.
    if (!frame.duplicates.empty()) {
      Json list = Json::array();
      for (const auto& k : frame.duplicates) list.push_back(k);
      (*frame.value)[std::string(kDuplicateKeysMarker)] = std::move(list);
    }
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    Json* array = put(Json::array()) ? last_ : nullptr;
    stack_.push_back({array, {}, {}});
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // The reader quotes the bytes it stopped at, which need not be UTF-8.
    error_ = utf8_lossy(e.what());
    // Returning false stops the reader and makes sax_parse return false.
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  struct Frame {
    // Points into the tree under root_. It stays valid because a container gets no new element
    // while one of its children is open, so nothing on the path to the open value is reallocated.
    Json* value;
    std::set<std::string> seen;
    std::set<std::string> duplicates;
  };

  template <class V>
  bool put(V&& v) {
    // An empty stack means the top-level value. Otherwise the innermost container decides: an
    // array appends, an object uses the key that key() stored just before.
    if (stack_.empty()) {
      root_ = Json(std::forward<V>(v));
      last_ = &root_;
    } else if (stack_.back().value->is_array()) {
      stack_.back().value->push_back(Json(std::forward<V>(v)));
      last_ = &stack_.back().value->back();
    } else {
      // A repeated key reuses its slot and so keeps its first position: {"a":1,"b":2,"a":3} gives
      // a=3, then b=2.
      Json& slot = (*stack_.back().value)[pending_key_];
      slot = Json(std::forward<V>(v));  // the last of repeated keys wins
      last_ = &slot;
    }
    return true;
  }

  Json& root_;
  std::vector<Frame> stack_;
  std::string pending_key_;
  Json* last_ = nullptr;
  std::string error_;
};

std::string format_float(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  std::string text = buffer;
  // Shortest form that reads back the same.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, v);
    // Example: 2.5 fails with one digit and passes with two. NaN equals nothing, itself included,
    // so the 17-digit text set above stays.
    if (std::strtod(buffer, nullptr) == v) {
      text = buffer;
      break;
    }
  }
  // Marks whole numbers as floating point: 1.0 prints as "1" and becomes "1.0". The "n" in the set
  // keeps "nan" and "inf" as they are, the "e" does so for exponents.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

Result<Json> parse_json_arguments(std::string_view text) {
  Json root;
  ArgumentsBuilder builder(root);
  // The final true demands that the whole text is used, so anything but whitespace after the value
  // is an error.
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  if (!ok) return fail(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  return root;
}

std::string dump_compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Remembered so that the fallback for invalid UTF-8 can drop what this call wrote without
  // touching the caller's earlier text.
  const std::size_t start = out.size();
  out += '"';
  std::size_t run = 0;   // start of the bytes copied as they are
  bool checked = false;  // whether the text past its ASCII start is known valid UTF-8
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Only valid UTF-8 is written here; the library replaces what is not.
      if (!checked && !is_valid_utf8(text.substr(i))) {
        out.resize(start);
        out += dump_compact(Json(std::string(text)));
        return;
      }
      checked = true;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flushes the untouched bytes before the character to escape, then starts the next run after
    // it. For a"b this copies a, writes the escape, and leaves b for the append after the loop.
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void write_json_number(std::string& out, std::int64_t value) {
  // The longest int64, -9223372036854775808, takes 20 characters, so to_chars always has room and
  // ec needs no test.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void write_json_number(std::string& out, double value) {
  // The library's own shortest form, as its writer uses it.
  std::array<char, 64> buffer{};
  // Expects a finite value; write_json turns NaN and infinities into null before calling.
  char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), end);
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case Json::value_t::string:
      // dump() adds the quotes and escapes, so a string holding quotes or line breaks stays
      // readable on one line.
      return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

}  // namespace fw
