/*
 * Turns a pasted YAML description of one tenant into rows of the tenant, month and expense tables.
 * The text passes size and nesting checks, then libyaml, whose events are flattened into a vector
 * of nodes; a cursor walks that vector once while nested readers fill plain records, typing
 * scalars by the YAML 1.2 core schema. A reader that succeeds has consumed exactly its own value,
 * which is what puts the cursor on the next key, and a reader that fails ends the whole parse. The
 * database is touched only after the full document has been read, and the writes share one
 * transaction that is committed last.
 */
#include "commands/import.hpp"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "services/owner_scope_service.hpp"
#include "services/rent_ledger.hpp"
#include "services/texts/import.hpp"
#include "util/dates.hpp"
#include "util/json.hpp"
#include "util/money.hpp"
#include "util/yaml_nesting.hpp"

namespace fw {

namespace {

// The test against this is strictly greater, so a text of exactly 1,048,576 bytes is still read.
constexpr std::size_t kMaxYamlBytes = std::size_t{1024} * 1024;

// ---- the file's records -----------------------------------------------------------

// A month's CAF share: an amount, or the tenant's fixed allowance.
struct YamlCaf {
  // When true, amount is not looked at: the import takes the file's CAF_FIXE figure, or zero if
  // the file has none.
  bool fixe = false;
  double amount = 0;
};

struct YamlLoyerEntry {
  // A missing or null value ends up as 0, so a month may be written with nothing paid.
  double locataire = 0;
  YamlCaf caf;
  // Lines stay in file order, and labels are unique because read_map refuses a repeated key.
  std::vector<std::pair<std::string, double>> depenses;
};

struct YamlLocataireInfo {
  std::string nom;
  std::optional<std::string> adresse;
  std::optional<std::string> ville;
  // Not optional like its neighbours: an absent code and a value that is neither text nor finite
  // number both become the empty text.
  std::string codepostal;
  std::optional<std::string> email;
  std::optional<std::string> telephone;
};

struct YamlLocataire {
  // Stays empty when the file gives none, while a missing encours_initial is turned into zero
  // before it is stored.
  std::optional<double> caf_fixe;
  double charges = 0;
  double loyer = 0;
  std::optional<double> encours_initial;
  YamlLocataireInfo locataire;
  // The import takes begin() as the earliest month, both for the rent periods and for recomputing
  // totals, so an unordered container would not do here.
  std::map<std::string, YamlLoyerEntry> loyers;  // ascending month keys, byte-wise
};

// ---- events ----------------------------------------------------------------------

enum class NodeKind { Scalar, MapStart, MapEnd, SeqStart, SeqEnd };

// One parser event, reduced to what the typing rules look at.
struct Node {
  NodeKind kind = NodeKind::Scalar;
  std::string text;
  bool plain = false;   // unquoted, not a block scalar
  bool tagged = false;  // carries an explicit tag
};

std::string at_mark(const yaml_mark_t& mark) {
  return " at line " + std::to_string(mark.line + 1) + " column " + std::to_string(mark.column + 1);
}

std::string nesting_text() { return "nesting deeper than " + std::to_string(kMaxYamlNesting) + " levels"; }

// Flattens the event stream into nodes and returns them at the stream's end. Start and end events
// come out of the parser balanced, and the readers further down depend on it: they move through
// the vector without bounds checks. Aliases, anchors and a second document are refused, so each
// node stands for something written out in the text.
Result<std::vector<Node>> read_events(std::string_view text) {
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return fail("out of memory");
  // Declared only after initialization succeeded, so the delete runs on a parser that was set up,
  // whichever return leaves the function.
  struct ParserGuard {
    yaml_parser_t* parser;
    ~ParserGuard() { yaml_parser_delete(parser); }
  } parser_guard{&parser};
  // libyaml keeps this pointer and does not copy the input, so the text has to outlive the parser.
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());

  std::vector<Node> nodes;
  int documents = 0;
  std::size_t depth = 0;  // the library's own count, should the first pass have counted less
  while (true) {
    yaml_event_t event;
    // A failed call yields no event to release, which is why the event's guard is set up after
    // this check.
    if (!yaml_parser_parse(&parser, &event)) {
      return fail(std::string(parser.problem ? parser.problem : "unreadable text") + at_mark(parser.problem_mark));
    }
    // Frees the event at the end of every turn, early returns included. Whatever a node needs must
    // therefore be copied out of the event before the turn ends.
    struct EventGuard {
      yaml_event_t* event;
      ~EventGuard() { yaml_event_delete(event); }
    } event_guard{&event};

    // Points into the current event, so it may be used only within this turn of the loop.
    const yaml_char_t* anchor = nullptr;
    switch (event.type) {
      case YAML_STREAM_END_EVENT:
        return nodes;
      case YAML_DOCUMENT_START_EVENT:
        if (++documents > 1) return fail("more than one document" + at_mark(event.start_mark));
        break;
      case YAML_ALIAS_EVENT:
        return fail("aliases are not supported" + at_mark(event.start_mark));
      case YAML_SCALAR_EVENT: {
        anchor = event.data.scalar.anchor;
        Node node;
        // The length is passed explicitly because a double-quoted scalar can contain a zero byte
        // through an escape, where a C string would stop.
        node.text.assign(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        // The style decides the type later: 12 is an integer, "12" in quotes is a string.
        node.plain = event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        node.tagged = event.data.scalar.tag != nullptr;
        nodes.push_back(std::move(node));
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
        // Sequences and mappings share one count. Exactly kMaxYamlNesting open levels are
        // accepted, and the next start event is refused.
        if (++depth > kMaxYamlNesting) return fail(nesting_text() + at_mark(event.start_mark));
        anchor = event.data.sequence_start.anchor;
        nodes.push_back({NodeKind::SeqStart, {}, false, event.data.sequence_start.tag != nullptr});
        break;
      case YAML_SEQUENCE_END_EVENT:
        --depth;
        nodes.push_back({NodeKind::SeqEnd, {}, false, false});
        break;
      case YAML_MAPPING_START_EVENT:
        if (++depth > kMaxYamlNesting) return fail(nesting_text() + at_mark(event.start_mark));
        anchor = event.data.mapping_start.anchor;
        nodes.push_back({NodeKind::MapStart, {}, false, event.data.mapping_start.tag != nullptr});
        break;
      case YAML_MAPPING_END_EVENT:
        --depth;
        nodes.push_back({NodeKind::MapEnd, {}, false, false});
        break;
      // Stream start and document end carry no value and leave no node.
      default:
        break;
    }
    // Tested once after the switch for scalars, sequences and mappings alike. The node may already
    // have been pushed, but the failure drops the whole vector.
    if (anchor) return fail("anchors are not supported" + at_mark(event.start_mark));
  }
}

// ---- scalars (YAML 1.2 core schema) ---------------------------------------------------

enum class ScalarType { Null, Bool, Int, Float, Str, Tagged };

// Empty text gives false, so a bare "0x" or a lone sign does not pass as a number.
bool all_of_chars(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kDigits = "0123456789";

// A sign is allowed only before decimal digits: "-12" is an integer, but "-0x1F" loses its sign,
// meets the "x" among the decimal digits and ends up a string. Leading zeros are accepted, so
// "01000" is an integer too.
bool is_core_int(std::string_view t) {
  if (t.starts_with("0o")) return all_of_chars(t.substr(2), "01234567");
  if (t.starts_with("0x")) return all_of_chars(t.substr(2), "0123456789abcdefABCDEF");
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  return all_of_chars(t, kDigits);
}

// Moves i past the digits and returns how many there were; the callers use a count of zero to spot
// a missing part.
std::size_t count_digits(std::string_view t, std::size_t& i) {
  const std::size_t start = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  return i - start;
}

bool is_special_float(std::string_view t) {
  // Tested before the sign is removed, because only infinity may carry one: "-.inf" is a number,
  // "-.nan" is a string.
  if (t == ".nan" || t == ".NaN" || t == ".NAN") return true;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  return t == ".inf" || t == ".Inf" || t == ".INF";
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_core_float(std::string_view t) {
  if (is_special_float(t)) return true;
  // For "-1.5e3" the sign moves i to 1, the whole part to 2, the point and fraction to 4, and the
  // exponent to 6, which is the length, so the text matches.
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  const std::size_t whole = count_digits(t, i);
  std::size_t fraction = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    fraction = count_digits(t, i);
    // Digits may be missing on one side of the point but not on both: "1." and ".5" pass, "." does
    // not.
    if (whole == 0 && fraction == 0) return false;
  } else if (whole == 0) {
    return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    if (count_digits(t, i) == 0) return false;
  }
  // Leftover characters mean the text is no number. An unquoted month such as 2024-01 stops at the
  // dash after four digits and is therefore a string.
  return i == t.size();
}

// The order of the tests matters. A tag overrides everything, quoting makes any text a string, and
// integers must be tried before floats because is_core_float also accepts plain digits such as
// "12".
ScalarType scalar_type(const Node& node) {
  if (node.tagged) return ScalarType::Tagged;
  if (!node.plain) return ScalarType::Str;
  const std::string_view t = node.text;
  if (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL") return ScalarType::Null;
  if (t == "true" || t == "True" || t == "TRUE" || t == "false" || t == "False" || t == "FALSE") {
    return ScalarType::Bool;
  }
  if (is_core_int(t)) return ScalarType::Int;
  if (is_core_float(t)) return ScalarType::Float;
  return ScalarType::Str;
}

bool is_null(const Node& node) { return node.kind == NodeKind::Scalar && scalar_type(node) == ScalarType::Null; }

// Nothing after the colon.
bool is_empty(const Node& node) {
  // Narrower than is_null: a written "~" or "null" is null but not empty. read_record accepts only
  // the empty form as a record without keys, while read_map accepts every null.
  return node.kind == NodeKind::Scalar && node.plain && !node.tagged && node.text.empty();
}

// Infinity and NaN count as numbers here, so callers check that the value is finite.
bool is_number(const Node& node) {
  if (node.kind != NodeKind::Scalar) return false;
  const ScalarType type = scalar_type(node);
  return type == ScalarType::Int || type == ScalarType::Float;
}

// The value of a node for which is_number holds.
double number_value(std::string_view t) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // These spellings have to be handled first, as from_chars does not read the YAML forms with a
  // leading point.
  if (is_special_float(t)) {
    if (t.ends_with("nan") || t.ends_with("NaN") || t.ends_with("NAN")) return std::numeric_limits<double>::quiet_NaN();
    return t[0] == '-' ? -kInfinity : kInfinity;
  }
  // The base prefixes are not part of what from_chars reads for a double, so these digits are
  // added up by hand. "0x1F" gives 1, then 1 * 16 + 15 = 31; "0o17" gives 1 * 8 + 7 = 15. Adding
  // in a double avoids integer overflow: a very long text grows to infinity, which the callers
  // refuse.
  if (t.starts_with("0o") || t.starts_with("0x")) {
    const int base = t[1] == 'o' ? 8 : 16;
    double value = 0;
    for (char c : t.substr(2)) {
      // Digits sort before letters in ASCII, and setting bit 0x20 lowers a capital: "F" becomes
      // "f", then 5 + 10 = 15.
      const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * base + digit;
    }
    return value;
  }
  // from_chars accepts a leading minus but not a plus.
  if (t[0] == '+') t.remove_prefix(1);
  double value = 0;
  const auto parsed = std::from_chars(t.data(), t.data() + t.size(), value);
  // Beyond what a double holds, either way: no amount.
  if (parsed.ec != std::errc()) return std::numeric_limits<double>::quiet_NaN();
  return value;
}

// to_chars without a format writes the shortest text that reads back as the same double, whatever
// the locale: 75001.0 becomes "75001". The longest such text fits well within the buffer, so the
// error code is not consulted.
std::string shortest_text(double value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

// How a found value is named in messages.
std::string describe(const Node& node) {
  switch (node.kind) {
    case NodeKind::MapStart:
      return "map";
    case NodeKind::SeqStart:
      return "sequence";
    case NodeKind::MapEnd:
    case NodeKind::SeqEnd:
      return "end of collection";
    case NodeKind::Scalar:
      break;
  }
  switch (scalar_type(node)) {
    case ScalarType::Null:
      return "null";
    case ScalarType::Bool:
      // The accepted spellings of true start with t or T and those of false with f or F, so the
      // first letter is enough to normalize "TRUE" to "true".
      return std::string("boolean `") + (node.text[0] == 't' || node.text[0] == 'T' ? "true" : "false") + "`";
    case ScalarType::Int:
      return "integer `" + node.text + "`";
    case ScalarType::Float:
      return "floating point `" + node.text + "`";
    case ScalarType::Str:
      // Written as a JSON string, so quotes and line breaks inside the value appear escaped in the
      // message.
      return "string " + dump_compact(Json(node.text));
    case ScalarType::Tagged:
      return "tagged value";
  }
  return "value";
}

std::unexpected<std::string> invalid_type(const Node& node, std::string_view expected) {
  return fail("invalid type: " + describe(node) + ", expected " + std::string(expected));
}

// ---- reading the records --------------------------------------------------------------

class Cursor {
 public:
  // Keeps a reference, so the vector must outlive the cursor and must not grow while it is being
  // read.
  explicit Cursor(const std::vector<Node>& nodes) : nodes_(nodes) {}
  // There is no end check: the caller must know that a node is left, which balanced events and
  // stopping at MapEnd ensure. The returned reference stays valid as the cursor moves on.
  const Node& next() { return nodes_[pos_++]; }
  const Node& peek() const { return nodes_[pos_]; }

  // Skips what is left of a node whose first event was just taken.
  void skip_rest(const Node& first) {
    // A scalar is complete with its single event, so nothing is left to skip.
    if (first.kind != NodeKind::MapStart && first.kind != NodeKind::SeqStart) return;
    // The opening event is already taken, hence 1. For [a, [b]] the depth goes 1, 2 at the inner
    // start, 1 at its end and 0 at the outer end, and the cursor stands just behind the
    // collection.
    int depth = 1;
    while (depth > 0) {
      const NodeKind kind = nodes_[pos_++].kind;
      if (kind == NodeKind::MapStart || kind == NodeKind::SeqStart) ++depth;
      if (kind == NodeKind::MapEnd || kind == NodeKind::SeqEnd) --depth;
    }
  }

 private:
  const std::vector<Node>& nodes_;
  std::size_t pos_ = 0;
};

// With required false, a null gives an empty optional; with required true it is a type error. A
// successful required read thus always holds a value, and callers dereference it unchecked. Quoted
// digits such as "850" are strings and are refused.
Result<std::optional<double>> read_amount(Cursor& in, bool required) {
  const Node& node = in.next();
  if (!required && is_null(node)) return std::optional<double>{};
  if (!is_number(node)) return invalid_type(node, "f64");
  const double value = number_value(node.text);
  // Rejects .inf and .nan, as well as decimals beyond the range of a double, which number_value
  // reports as NaN.
  if (!std::isfinite(value)) return fail("invalid value: " + describe(node) + ", expected a finite amount");
  return std::optional<double>(value);
}

// Takes a scalar's characters as written, whatever type they would have: an unquoted telephone
// 0612345678 keeps its leading zero. With required true the result is always set, since the null
// test is skipped.
Result<std::optional<std::string>> read_text(Cursor& in, bool required) {
  const Node& node = in.next();
  if (node.kind != NodeKind::Scalar) return invalid_type(node, "a string");
  if (!required && is_null(node)) return std::optional<std::string>{};
  return std::optional<std::string>(node.text);
}

// A number gives its decimal text (an integer its digits as written), a text
// stays as it is, anything else gives the empty text.
std::string read_postal_code(Cursor& in) {
  const Node& node = in.next();
  if (node.kind != NodeKind::Scalar) {
    in.skip_rest(node);
    return {};
  }
  switch (scalar_type(node)) {
    case ScalarType::Str:
      return node.text;
    case ScalarType::Int:
      // Octal and hexadecimal digits would mean nothing as a postal code, so the decimal value is
      // written out instead.
      if (node.text.starts_with("0o") || node.text.starts_with("0x")) return shortest_text(number_value(node.text));
      // The digits are not converted, so 01000 stays "01000" where a number would have lost the
      // zero.
      return node.text[0] == '+' ? node.text.substr(1) : node.text;
    case ScalarType::Float: {
      const double value = number_value(node.text);
      return std::isfinite(value) ? shortest_text(value) : std::string();
    }
    default:
      return {};
  }
}

// A number is the amount; the text CAF_FIXE stands for the fixed allowance;
// anything else is 0.
Result<YamlCaf> read_caf(Cursor& in) {
  // More lenient than read_amount: null, quoted digits and collections give 0 without an error.
  // Only a number that is not finite fails.
  const Node& node = in.next();
  if (node.kind != NodeKind::Scalar) {
    in.skip_rest(node);
    return YamlCaf{};
  }
  // Quoting makes no difference here, but a tagged CAF_FIXE does not match and falls through to 0.
  if (!node.tagged && node.text == "CAF_FIXE") return YamlCaf{true, 0};
  if (!is_number(node)) return YamlCaf{};
  const double value = number_value(node.text);
  if (!std::isfinite(value)) return fail("invalid value: " + describe(node) + ", expected a finite amount");
  return YamlCaf{false, value};
}

// Reads a mapping into a record: keys matched exactly, unknown keys skipped
// with their values, a repeated key refused, required keys checked at the end
// in declared order. An empty value reads as a mapping without keys.
template <class OnField>
Status read_record(Cursor& in, std::string_view name, std::initializer_list<std::string_view> fields,
                   std::initializer_list<std::string_view> required, OnField&& on_field) {
  // The callback must consume exactly the field's value from the same cursor, because the loop
  // takes the following node as the next key.
  const Node& start = in.next();
  std::vector<std::string_view> seen;
  const auto was_seen = [&](std::string_view field) { return std::ranges::find(seen, field) != seen.end(); };
  // An empty value skips the loop but still meets the required check: an empty document fails with
  // "missing field `CHARGES`", the first name in its required list.
  if (!is_empty(start)) {
    if (start.kind != NodeKind::MapStart) return invalid_type(start, "struct " + std::string(name));
    while (in.peek().kind != NodeKind::MapEnd) {
      const Node& key = in.next();
      if (key.kind != NodeKind::Scalar) return invalid_type(key, "field identifier");
      const auto field = std::ranges::find(fields, std::string_view(key.text));
      if (field == fields.end()) {
        // next() takes the first event of the unknown key's value and skip_rest the remainder.
        // Unknown keys are not recorded, so repeating one is no error.
        in.skip_rest(in.next());
        continue;
      }
      if (was_seen(*field)) return fail("duplicate field `" + key.text + "`");
      seen.push_back(*field);
      FW_TRY(on_field(*field));
    }
    // Steps over the MapEnd at which the loop stopped, leaving the cursor behind the record.
    in.next();
  }
  for (std::string_view field : required) {
    if (!was_seen(field)) return fail("missing field `" + std::string(field) + "`");
  }
  return {};
}

// Reads a mapping with text keys; null or nothing is no entry.
template <class OnEntry>
Status read_map(Cursor& in, OnEntry&& on_entry) {
  const Node& start = in.next();
  // The null scalar has already been consumed, so the cursor stands on the next key.
  if (is_null(start)) return {};
  if (start.kind != NodeKind::MapStart) return invalid_type(start, "a map");
  std::set<std::string, std::less<>> keys;
  while (in.peek().kind != NodeKind::MapEnd) {
    const Node& key = in.next();
    if (key.kind != NodeKind::Scalar) return invalid_type(key, "a string");
    // Keys are compared as text after unquoting, so 2024-01 and "2024-01" are duplicates.
    if (!keys.insert(key.text).second) return fail("duplicate entry with key " + dump_compact(Json(key.text)));
    FW_TRY(on_entry(key.text));
  }
  in.next();
  return {};
}

Result<YamlLoyerEntry> read_loyer_entry(Cursor& in) {
  // No field is required: a month with nothing after its colon gives an entry of zeros without
  // expense lines, and that month is still written.
  YamlLoyerEntry entry;
  FW_TRY(read_record(in, "YamlLoyerEntry", {"locataire", "caf", "depenses"}, {}, [&](std::string_view field) -> Status {
    if (field == "locataire") {
      FW_TRY_ASSIGN(amount, read_amount(in, false));
      entry.locataire = amount.value_or(0);
    } else if (field == "caf") {
      FW_TRY_ASSIGN(caf, read_caf(in));
      entry.caf = caf;
    } else {
      FW_TRY(read_map(in, [&](const std::string& label) -> Status {
        // An expense line must have its amount; a null one fails, unlike a null locataire figure,
        // which counts as 0.
        FW_TRY_ASSIGN(amount, read_amount(in, true));
        entry.depenses.emplace_back(label, *amount);
        return {};
      }));
    }
    return {};
  }));
  return entry;
}

Result<YamlLocataireInfo> read_identity(Cursor& in) {
  YamlLocataireInfo info;
  FW_TRY(read_record(in, "YamlLocataireInfo", {"nom", "adresse", "ville", "codepostal", "email", "telephone"}, {"nom"},
                     [&](std::string_view field) -> Status {
                       // Has its own reader because numbers need care with leading zeros and a
                       // wrong type is to give empty text, not an error.
                       if (field == "codepostal") {
                         info.codepostal = read_postal_code(in);
                         return {};
                       }
                       // Only nom is read as required, which is what allows its optional to be
                       // dereferenced below.
                       const bool required = field == "nom";
                       FW_TRY_ASSIGN(text, read_text(in, required));
                       if (field == "nom")
                         info.nom = std::move(*text);
                       else if (field == "adresse")
                         info.adresse = std::move(text);
                       else if (field == "ville")
                         info.ville = std::move(text);
                       else if (field == "email")
                         info.email = std::move(text);
                       else
                         info.telephone = std::move(text);
                       return {};
                     }));
  return info;
}

Result<YamlLocataire> read_document(std::string_view text) {
  FW_TRY_ASSIGN(nodes, read_events(text));
  // The cursor does not check for an end, so it needs at least one node to read.
  if (nodes.empty()) nodes.push_back({NodeKind::Scalar, {}, true, false});  // no document: read as empty
  Cursor in(nodes);
  YamlLocataire file;
  FW_TRY(read_record(in, "YamlLocataire", {"CAF_FIXE", "CHARGES", "LOYER", "encours_initial", "locataire", "loyers"},
                     {"CHARGES", "LOYER", "locataire"}, [&](std::string_view field) -> Status {
                       if (field == "locataire") {
                         FW_TRY_ASSIGN(info, read_identity(in));
                         file.locataire = std::move(info);
                       } else if (field == "loyers") {
                         FW_TRY(read_map(in, [&](const std::string& mois) -> Status {
                           FW_TRY_ASSIGN(entry, read_loyer_entry(in));
                           // emplace cannot meet an existing month, since read_map has already
                           // refused repeated keys.
                           file.loyers.emplace(mois, std::move(entry));
                           return {};
                         }));
                       } else {
                         // For these two, null is refused, so their optionals are set when
                         // dereferenced; the other two figures may stay empty.
                         const bool required = field == "CHARGES" || field == "LOYER";
                         FW_TRY_ASSIGN(amount, read_amount(in, required));
                         if (field == "CAF_FIXE")
                           file.caf_fixe = amount;
                         else if (field == "CHARGES")
                           file.charges = *amount;
                         else if (field == "LOYER")
                           file.loyer = *amount;
                         else
                           file.encours_initial = amount;
                       }
                       return {};
                     }));
  return file;
}

// The stored tenant of the file's name, with its rent and charges before the import.
struct FoundTenant {
  std::int64_t id = 0;
  Money loyer;
  Money charges;
};
FW_RECORD(FoundTenant, id, loyer, charges)

Result<YamlLocataire> parse_yaml_locataire(std::string_view text) {
  // Checked before any parsing, so an oversized text costs no more than this comparison.
  if (text.size() > kMaxYamlBytes) {
    return fail(invalid_yaml_text("text larger than " + std::to_string(kMaxYamlBytes) + " bytes"));
  }
  // Deep nesting is refused before the YAML library, which slows down with its square.
  if (auto nesting = check_yaml_nesting(text); !nesting) return fail(invalid_yaml_text(nesting.error()));
  // The error is unwrapped by hand to pass it through invalid_yaml_text, as the two checks above
  // do with theirs.
  auto file = read_document(text);
  if (!file) return fail(invalid_yaml_text(file.error()));
  return file;
}

}  // namespace

Result<YamlImportResult> import_yaml_locataire(AppState& state, std::string yaml_content) {
  FW_TRY_ASSIGN(file, parse_yaml_locataire(yaml_content));
  // Month keys are checked before the connection is locked, so a bad one ends the import with
  // nothing written.
  for (const auto& [mois, entry] : file.loyers) FW_TRY(validate_mois(mois));
  const YamlLocataireInfo& who = file.locataire;
  // The tenant's own figures are converted ahead of the lock as well; those of the months are
  // converted later, inside the transaction, where a failure returns before the commit.
  FW_TRY_ASSIGN(loyer, Money::from_input(file.loyer));
  FW_TRY_ASSIGN(charges, Money::from_input(file.charges));
  FW_TRY_ASSIGN(encours_initial, Money::from_input(file.encours_initial.value_or(0)));
  std::optional<Money> caf_fixe;
  if (file.caf_fixe) {
    FW_TRY_ASSIGN(amount, Money::from_input(*file.caf_fixe));
    caf_fixe = amount;
  }

  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // An immediate transaction takes SQLite's write lock at once, so no other writer can add or
  // change the tenant between the lookup and the write. tx is declared after db and is therefore
  // destroyed before the connection is given up.
  FW_TRY_ASSIGN(tx, db->begin_immediate());

  // Matches the exact name among the owner's tenants that are not marked deleted, the lowest id
  // winning among namesakes. A deleted namesake is not revived; a new row is inserted instead. The
  // old rent and charges must be read here, since the update below overwrites them.
  FW_TRY_ASSIGN(found, db->query_optional<FoundTenant>(
                           "SELECT id, loyer, charges FROM locataire WHERE nom = ?1 AND owner_id = ?2 "
                           "AND deleted_at IS NULL ORDER BY id LIMIT 1",
                           who.nom, owner));
  std::int64_t locataire_id = 0;
  if (found) {
    locataire_id = found->id;
    // Replaces every listed column, including those for which the file gave no value; it does not
    // merge with what was stored.
    FW_TRY(db->exec(R"sql(
      UPDATE locataire
         SET adresse = ?1, codepostal = ?2, ville = ?3, email = ?4, telephone = ?5,
             loyer = ?6, charges = ?7, caf_fixe = ?8, encours_initial = ?9
       WHERE id = ?10)sql",
                    who.adresse, who.codepostal, who.ville, who.email, who.telephone, loyer, charges, caf_fixe,
                    encours_initial, locataire_id));
  } else {
    FW_TRY(db->exec(R"sql(
      INSERT INTO locataire (nom, adresse, codepostal, ville, email, telephone, loyer, charges, caf_fixe,
                             encours_initial, owner_id)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11))sql",
                    who.nom, who.adresse, who.codepostal, who.ville, who.email, who.telephone, loyer, charges, caf_fixe,
                    encours_initial, owner));
    // Must follow the insert directly: another insert on this connection would change the value.
    locataire_id = db->last_insert_rowid();
  }
  // The file's rent and charges hold from the first month it writes on; a
  // file without months changes them from the current month, as the tenant
  // form does, and only a figure that differs.
  if (!file.loyers.empty()) {
    FW_TRY(set_rent_periods(*db, locataire_id, file.loyers.begin()->first, loyer, charges));
  } else if (found && (found->loyer != loyer || found->charges != charges)) {
    // The first seven characters of the date are its month. If rent goes from 600 to 650 and
    // charges stay at 50, the call gets 650 and an empty optional, leaving charges alone.
    FW_TRY(set_rent_periods(*db, locataire_id, local_today().substr(0, 7),
                            found->loyer != loyer ? std::optional(loyer) : std::nullopt,
                            found->charges != charges ? std::optional(charges) : std::nullopt));
  }

  // Prepared once for all the months: compiling a statement (and the month
  // table's triggers with it) costs as much as running it.
  FW_TRY_ASSIGN(write_month, db->prepare(R"sql(
    INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, owner_id, loyer_du, charges_du)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
    ON CONFLICT (locataire_id, mois) DO UPDATE
       SET montant_locataire = excluded.montant_locataire, montant_caf = excluded.montant_caf,
           owner_id = excluded.owner_id, loyer_du = excluded.loyer_du, charges_du = excluded.charges_du)sql"));
  // A line already stored under the same key is replaced, so importing a file again does not
  // depend on its lines being new.
  FW_TRY_ASSIGN(
      write_line,
      db->prepare("INSERT OR REPLACE INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, ?3, ?4)"));
  for (const auto& [mois, entry] : file.loyers) {
    FW_TRY_ASSIGN(montant_locataire, Money::from_input(entry.locataire));
    // With CAF_FIXE: 250 in the file, a month whose caf is the text CAF_FIXE gets 250; without
    // that figure it gets zero. The explicit Result<Money> gives both branches of the conditional
    // the same type.
    FW_TRY_ASSIGN(montant_caf,
                  entry.caf.fixe ? Result<Money>(caf_fixe.value_or(Money())) : Money::from_input(entry.caf.amount));
    // A month the file writes is owed the file's rent and charges.
    FW_TRY(write_month.run(locataire_id, mois, montant_locataire, montant_caf, owner, loyer, charges));
    for (const auto& [label, euros] : entry.depenses) {
      FW_TRY_ASSIGN(montant, Money::from_input(euros));
      // Runs after its month has been written, with the label as the file spells it.
      FW_TRY(write_line.run(locataire_id, mois, label, montant));
    }
  }
  // One pass from the earliest imported month covers every later month.
  if (!file.loyers.empty()) FW_TRY(recompute_month_totals(*db, locataire_id, file.loyers.begin()->first));
  // Comes after the recomputation, so that months and totals are saved together. Every earlier
  // return leaves the transaction uncommitted.
  FW_TRY(tx.commit());

  // Counts the months in the file, whether they were new or replaced an existing row; expense
  // lines are not counted.
  const std::uint64_t count = file.loyers.size();
  return YamlImportResult{who.nom, count, import_done_text(who.nom, count)};
}

}  // namespace fw
