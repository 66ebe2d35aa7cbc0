// Fuzzes the command layer: every input is one call, "command\n{arguments}",
// run through the dispatcher against the sandbox database. The mutator knows
// the form: it changes argument values and their types, drops and repeats
// keys, turns records into arrays, swaps the command, and also mutates the raw
// bytes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox.hpp"

// Supplied by libFuzzer: it changes the bytes in place and returns their new size, at most
// max_size.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

using fw::Json;
using Rng = std::mt19937_64;

struct Call {
  std::string command;
  std::string args;
};

// The first newline alone divides the input, so the arguments may hold more of them. Without a
// newline the whole input is the command and the arguments are empty.
Call split(std::string_view input) {
  const auto end = input.find('\n');
  if (end == std::string_view::npos) return {std::string(input), {}};
  return {std::string(input.substr(0, end)), std::string(input.substr(end + 1))};
}

// A name from the table runs as is; any other text still picks a command, so
// that raw mutations of the name keep exercising some handler.
const std::string& pick_command(std::string_view name) {
  const auto& commands = fw::fuzz::fuzzable_commands();
  for (const auto& command : commands) {
    if (command == name) return command;
  }
  // The hash has a fixed start and wraps in 64 bits, so the same text picks the same command in
  // every run and a saved input can be replayed. The modulo needs a command list that is not
  // empty.
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return commands[hash % commands.size()];
}

// Gives 0 to n - 1. For n = 0 it gives 0 in place of a division by zero, so a caller that indexes
// with the result must check for an empty container itself.
std::size_t below(Rng& rng, std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); }

// ---- values worth trying ---------------------------------------------------------

Json interesting_number(Rng& rng) {
  // Holds values on both sides of the 32-bit limits, the ends of the 64-bit ranges, 2^53 + 1,
  // which a double cannot hold exactly, and decimals such as 1.005 that lie near a tie when
  // rounded to two places. The infinities survive because write_json gives them a form of their
  // own.
  static const Json numbers[] = {
      0,
      1,
      -1,
      2,
      3,
      12,
      13,
      31,
      100,
      2024,
      65535,
      65536,
      std::numeric_limits<std::int32_t>::max(),
      static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1,
      std::numeric_limits<std::int32_t>::min(),
      static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min()) - 1,
      4294967296LL,
      9007199254740993LL,
      std::numeric_limits<std::int64_t>::max(),
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(),
      0.5,
      0.1,
      0.005,
      0.015,
      1.005,
      2.675,
      -0.0,
      1.0,
      -1.5,
      1e-320,
      99999999999.99,
      1e15,
      1e308,
      -1e308,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
  };
  return numbers[below(rng, std::size(numbers))];
}

std::string interesting_text(Rng& rng) {
  // The entry with a NUL byte states its length, as a plain literal would end at the NUL and
  // become "a".
  static const std::string_view texts[] = {
      "",
      " ",
      "0",
      "-1",
      "1.5",
      "1,5",
      "12,50 €",
      "abc",
      "null",
      "true",
      "2024-01",
      "2024-12",
      "2024-13",
      "2024-00",
      "2024-1",
      "0000-00",
      "9999-12",
      " 2024-01 ",
      "2024-02-29",
      "2023-02-29",
      "2024-04-31",
      "1970-01-01",
      "9999-12-31",
      "2024-01-15T10:00:00",
      "15/01/2024",
      "vide",
      "meuble",
      "vacant",
      "loue",
      "travaux",
      "OCCUPÉ",
      "brouillon",
      "pret",
      "envoye",
      "archive",
      "locataire",
      "immeuble",
      "lot",
      "bail",
      "quittance",
      "owner",
      "artisan",
      "/tmp/x",
      "dossier/relatif",
      "../../x",
      std::string_view("a\0b", 3),
      "é",
      "\u00a0",
      "\u202f",
      "\u200b",
      "\ufeff",
      "\u0301",
      "\u202e",
      "🏠",
      "Ω≈ç√",
      "'; DROP TABLE locataire; --",
      "%s%n%x",
      "\\",
      "\"",
      "\n\t\r",
      "<b>&amp;</b>",
  };
  // The three picks past the table's end stand for generated texts: a run of 1 to 400 letters, 1
  // to 2000 two-byte characters, or 1 to 64 spaces.
  const std::size_t pick = below(rng, std::size(texts) + 3);
  if (pick == std::size(texts)) return std::string(1 + below(rng, 400), 'A');
  if (pick == std::size(texts) + 1) {
    std::string long_text;
    // The length is drawn once, in the loop's first clause; drawn in the condition, it would
    // change at each step.
    for (std::size_t i = 0, n = 1 + below(rng, 2000); i < n; ++i) long_text += "é";
    return long_text;
  }
  if (pick == std::size(texts) + 2) return std::string(1 + below(rng, 64), ' ');
  return std::string(texts[pick]);
}

Json interesting_value(Rng& rng) {
  // Of eight equal draws, three give a number, two a text, and one each a boolean, null or an
  // empty container.
  switch (below(rng, 8)) {
    case 0:
    case 1:
    case 2:
      return interesting_number(rng);
    case 3:
    case 4:
      return interesting_text(rng);
    case 5:
      return below(rng, 2) == 0;
    case 6:
      return nullptr;
    default:
      return below(rng, 2) ? Json::array() : Json::object();
  }
}

const char* const kOddInsertions[] = {"é", "\u00a0", "\u202f", "\u200b", "🏠",  "\u0301", " ", "-",  ".",  ",",
                                      "0", "9",      "/",      "'",      "\"", "\\",     "%", "\n", "\t", "\x01"};

std::string mutate_text(std::string text, Rng& rng) {
  switch (below(rng, 9)) {
    case 0:  // insert an odd character where a character starts
    {
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so the position moves on to the
      // next start or to the end. In "é", two bytes long, position 1 moves to 2 and the character
      // stays whole.
      std::size_t at = below(rng, text.size() + 1);
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
      text.insert(at, kOddInsertions[below(rng, std::size(kOddInsertions))]);
      return text;
    }
    case 1:  // cut, sometimes inside a character
      text.resize(below(rng, text.size() + 1));
      return text;
    case 2:  // repeat
    {
      std::string out;
      // The size is tested before each append, so the result can pass 20000 by up to one copy: a
      // text of 9000 bytes stops at 27000 at the latest.
      for (std::size_t i = 0, n = 2 + below(rng, 50); i < n && out.size() < 20000; ++i) out += text;
      return out;
    }
    case 3:
      return " \t" + text + "\u00a0 ";
    // Each digit is redrawn with a chance of one in three, which keeps the shape of a date or an
    // amount: "2024-01" may become "2024-71".
    case 4:  // digits shift
      for (auto& c : text) {
        if (c >= '0' && c <= '9' && below(rng, 3) == 0) c = static_cast<char>('0' + below(rng, 10));
      }
      return text;
    case 5:
      for (auto& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return text;
    default:
      return interesting_text(rng);
  }
}

// Integer steps wrap around, as the mutator must not overflow itself.
Json add_wrapping(const Json& value, std::uint64_t step) {
  // The sum is taken unsigned, where overflow is defined, and then read as signed: the largest
  // 64-bit signed value plus 1 becomes the smallest. An unsigned value above the signed range
  // comes back negative unless the sum wraps past zero.
  return static_cast<std::int64_t>(value.get<std::uint64_t>() + step);
}

Json mutate_number(const Json& value, Rng& rng) {
  const double d = value.get<double>();
  switch (below(rng, 8)) {
    case 0:
      return value.is_number_integer() ? add_wrapping(value, 1) : Json(d + 1);
    case 1:
      // Adding 2^64 - 1 is subtracting 1 modulo 2^64, so 5 becomes 4 and 0 becomes -1.
      return value.is_number_integer() ? add_wrapping(value, ~std::uint64_t{0}) : Json(d - 1);
    case 2:
      // Negated as unsigned for the same reason; the smallest 64-bit value has no positive
      // counterpart and stays as it is.
      return value.is_number_integer() ? Json(static_cast<std::int64_t>(0 - value.get<std::uint64_t>())) : Json(-d);
    case 3:
      return d;  // the same number written with a fraction
    case 4:
      return d + 0.001;
    case 5:
      return d * 1000;
    default:
      return interesting_number(rng);
  }
}

// The same value as another JSON type.
Json change_type(const Json& value, Rng& rng) {
  if (value.is_number()) return below(rng, 2) ? Json(value.dump()) : Json(value.get<double>() != 0);
  if (value.is_string()) {
    // A text that is itself JSON becomes the value it spells: "12" turns into 12 and "null" into
    // null. Parsing is told not to throw, so "abc" comes back as discarded and falls through to 0
    // or ["abc"]. A quoted string inside the text is passed over, as its type would not change.
    const auto parsed = Json::parse(value.get<std::string>(), nullptr, false);
    if (!parsed.is_discarded() && !parsed.is_string()) return parsed;
    return below(rng, 2) ? Json(0) : Json::array({value});
  }
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_null()) return below(rng, 2) ? Json("") : Json(0);
  if (value.is_object()) {
    // A record as the array of its fields.
    Json array = Json::array();
    for (const auto& [key, item] : value.items()) array.push_back(item);
    // Sometimes a field is missing at the end or one too many is added, so that a reader of
    // records by position also meets arrays of the wrong length.
    if (!array.empty() && below(rng, 3) == 0)
      array.erase(array.end() - 1);
    else if (below(rng, 3) == 0)
      array.push_back(interesting_value(rng));
    return array;
  }
  // An array gives way to one of its own elements; an empty one has none to draw and becomes null.
  if (value.is_array()) return value.empty() ? Json(nullptr) : value[below(rng, value.size())];
  return nullptr;
}

Json deep_nesting(Rng& rng) {
  Json value = interesting_value(rng);
  const bool as_object = below(rng, 2) == 0;
  // Wraps the value 2 to 201 times, in objects with the single key "a" or in arrays of one
  // element.
  for (std::size_t i = 0, n = 2 + below(rng, 200); i < n; ++i)
    value = as_object ? Json{{"a", value}} : Json::array({value});
  return value;
}

// Keys seen in any input, to add known keys where they were missing.
std::vector<std::string>& known_keys() {
  // Shared by all mutator calls of the process, so a mutation depends on the inputs seen earlier
  // as well as on its seed.
  static std::vector<std::string> keys;
  return keys;
}

void learn_keys(const Json& value) {
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      auto& keys = known_keys();
      // The cap bounds both the memory and this linear search.
      if (keys.size() < 1000 && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
      learn_keys(item);
    }
  } else if (value.is_array()) {
    for (const auto& item : value) learn_keys(item);
  }
}

void collect(Json& value, std::vector<Json*>& nodes) {
  // The node itself goes in before its children, so the list is never empty and its first entry is
  // the root. The pointers lead into the tree and hold only until a container on their path is
  // changed or replaced.
  nodes.push_back(&value);
  if (value.is_structured()) {
    for (auto& item : value) collect(item, nodes);
  }
}

// ---- writing, with room for a repeated key -----------------------------------

struct Repeat {
  // The object is recognised by its address, and null means that no key is repeated. A Json object
  // cannot hold one key twice, so the second value is kept here, beside the tree, until write_json
  // puts it out.
  const Json* object = nullptr;
  std::string key;
  Json second;
};

// Json's own dump() throws by default on text that is not valid UTF-8, which mutate_text makes
// when it cuts inside a character. Here bytes from 0x20 up pass unchanged, apart from the quote
// and the backslash, so such text still reaches the target.
void write_string(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

void write_json(std::string& out, const Json& value, const Repeat& repeat) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.items()) {
      if (!first) out += ',';
      first = false;
      write_string(out, key);
      out += ':';
      write_json(out, item, repeat);
      // Comparing addresses picks out the one chosen object even where others are equal to it. For
      // the key "mois" with 1 and a second value 2, the output is {"mois":1,"mois":2}.
      if (&value == repeat.object && key == repeat.key) {
        out += ',';
        write_string(out, key);
        out += ':';
        // The second value is written with an empty Repeat, so no further repetition starts inside
        // it.
        write_json(out, repeat.second, {});
      }
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      write_json(out, value[i], repeat);
    }
    out += ']';
  } else if (value.is_string()) {
    write_string(out, value.get_ref<const std::string&>());
  } else if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    // JSON has no infinity; the reader turns an out-of-range exponent into one.
    out += std::isnan(value.get<double>()) ? "null" : value.get<double>() > 0 ? "1e999" : "-1e999";
  } else {
    out += value.dump();
  }
}

// ---- the mutator ------------------------------------------------------------------

void mutate_json(Json& root, Repeat& repeat, Rng& rng) {
  // Collected afresh for each change, since the change before may have replaced parts of the tree.
  // One change is made per call, after which these pointers are not used again.
  std::vector<Json*> nodes;
  collect(root, nodes);
  // Drawn evenly among all nodes, the root included, so the arguments as a whole may stop being an
  // object.
  Json& node = *nodes[below(rng, nodes.size())];
  std::vector<Json*> objects;
  for (Json* n : nodes) {
    if (n->is_object()) objects.push_back(n);
  }
  switch (below(rng, 12)) {
    case 0:
    case 1:  // a value of the same type, changed
      if (node.is_number())
        node = mutate_number(node, rng);
      else if (node.is_string())
        node = mutate_text(node.get<std::string>(), rng);
      else if (node.is_boolean())
        node = !node.get<bool>();
      else
        node = interesting_value(rng);
      return;
    case 2:
      node = interesting_value(rng);
      return;
    case 3:
      node = change_type(node, rng);
      return;
    case 4:  // drop a key
      if (!objects.empty()) {
        Json& object = *objects[below(rng, objects.size())];
        if (!object.empty())
          object.erase(std::next(object.begin(), static_cast<std::ptrdiff_t>(below(rng, object.size()))).key());
      }
      return;
    case 5:  // add a key, known or not
      if (!objects.empty()) {
        Json& object = *objects[below(rng, objects.size())];
        const auto& keys = known_keys();
        // A known key is taken three times in four once there are any; otherwise it is one of the
        // two fixed names. If the object already has the key, its value is replaced.
        std::string key = keys.empty() || below(rng, 4) == 0 ? (below(rng, 2) ? "state" : "cle_inconnue")
                                                             : keys[below(rng, keys.size())];
        object[key] = interesting_value(rng);
      }
      return;
    case 6:  // repeat a key
      if (!objects.empty()) {
        Json& object = *objects[below(rng, objects.size())];
        if (!object.empty()) {
          auto it = std::next(object.begin(), static_cast<std::ptrdiff_t>(below(rng, object.size())));
          // The tree stays unchanged here; only the place and the second value are noted. Half the
          // time the second value equals the first, otherwise the two occurrences may disagree.
          repeat = {&object, it.key(), below(rng, 2) ? it.value() : interesting_value(rng)};
        }
      }
      return;
    case 7:  // swap two values of one object
      if (!objects.empty()) {
        Json& object = *objects[below(rng, objects.size())];
        if (object.size() >= 2) {
          // Both draws may land on the same field, and the object then stays as it was.
          auto a = std::next(object.begin(), static_cast<std::ptrdiff_t>(below(rng, object.size())));
          auto b = std::next(object.begin(), static_cast<std::ptrdiff_t>(below(rng, object.size())));
          std::swap(a.value(), b.value());
        }
      }
      return;
    case 8:  // a record as the array of its fields
      if (!objects.empty()) {
        Json& object = *objects[below(rng, objects.size())];
        // The root is left out, so this case keeps the arguments an object and turns only nested
        // records into arrays.
        if (&object != &root) object = change_type(object, rng);
      }
      return;
    case 9:
      node = deep_nesting(rng);
      return;
    case 10:  // another id of the seeded rows
      node = static_cast<std::int64_t>(below(rng, 6));
      return;
    default:
      if (node.is_array())
        node.push_back(interesting_value(rng));
      else
        node = Json::array({node});
      return;
  }
}

std::size_t write_out(const std::string& text, uint8_t* data, size_t max_size) {
  // A text that does not fit is refused whole, as a cut one would rarely still parse. Each
  // caller's text holds at least the newline, so 0 can only mean that nothing was written.
  if (text.size() > max_size) return 0;
  std::memcpy(data, text.data(), text.size());
  return text.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fw::fuzz::keep_artifacts_here(argc, argv);
  // Called once here, so that what the sandbox sets up on first use is done before the first input
  // runs.
  fw::fuzz::Sandbox::get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Call call = split(std::string_view(reinterpret_cast<const char*>(data), size));
  // The arguments go on as raw text, so malformed JSON reaches the dispatcher too.
  fw::fuzz::Sandbox::get().run(pick_command(call.command), call.args);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  Rng rng(seed);
  // Of twenty draws, two mutate all the bytes, two the bytes of the arguments, two swap the
  // command, and the other fourteen change the arguments as JSON.
  const std::size_t choice = below(rng, 20);
  if (choice < 2) return LLVMFuzzerMutate(data, size, max_size);

  Call call = split(std::string_view(reinterpret_cast<const char*>(data), size));
  if (choice < 4) {  // raw bytes of the arguments only
    std::string args = call.args;
    // The space left after the command and its newline: with max_size 100 and the 11 letters of
    // "list_owners", 88 bytes.
    const std::size_t room = max_size > call.command.size() + 1 ? max_size - call.command.size() - 1 : 0;
    // The buffer is grown to the full room before the call, because the bytes are changed in place
    // and may become more. The true length is passed on its own, and the string is cut to the
    // returned length afterwards.
    args.resize(std::max(room, args.size()));
    const std::size_t n = LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(args.data()), call.args.size(), room);
    args.resize(n);
    const std::size_t written = write_out(call.command + "\n" + args, data, max_size);
    // A refused write leaves data as it was, so the fallback still works on the original input.
    return written ? written : LLVMFuzzerMutate(data, size, max_size);
  }

  Json args = Json::parse(call.args, nullptr, false);
  if (args.is_discarded()) {
    // Arguments that do not parse are mutated as raw bytes half the time, and otherwise start
    // again from an empty object.
    if (below(rng, 2)) return LLVMFuzzerMutate(data, size, max_size);
    args = Json::object();
  }
  learn_keys(args);
  const auto& commands = fw::fuzz::fuzzable_commands();
  // An unknown name is replaced by the command it would have run anyway, so inputs written from
  // here on carry a name from the table.
  std::string command = pick_command(call.command);
  Repeat repeat;
  if (choice < 6) {
    // The arguments stay as they were, so a handler also meets those meant for another command.
    command = commands[below(rng, commands.size())];
  } else {
    // A repeated key is written last: no later change may remove its object.
    for (std::size_t i = 0, n = 1 + below(rng, 3); i < n && !repeat.object; ++i) mutate_json(args, repeat, rng);
  }
  std::string text = command + "\n";
  // The noted object is found by its address inside args, so args must not be copied, moved or
  // changed between the mutation and this call.
  write_json(text, args, repeat);
  const std::size_t written = write_out(text, data, max_size);
  return written ? written : LLVMFuzzerMutate(data, size, max_size);
}

// Two calls: the command of one with arguments of both.
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t max_out_size, unsigned int seed) {
  Rng rng(seed);
  const Call first = split(std::string_view(reinterpret_cast<const char*>(data1), size1));
  const Call second = split(std::string_view(reinterpret_cast<const char*>(data2), size2));
  Json args = Json::parse(first.args, nullptr, false);
  const Json other = Json::parse(second.args, nullptr, false);
  // Covers both arguments that do not parse and valid JSON of another type, as the merge below
  // needs an object.
  if (!args.is_object()) args = Json::object();
  if (other.is_object()) {
    for (const auto& [key, value] : other.items()) {
      // Each key of the second call is taken with even chance and wins over the same key of the
      // first: {"a":1} and {"a":2,"b":3} may give {"a":2}.
      if (below(rng, 2)) args[key] = value;
    }
  }
  // The first call's command is kept three times in four. It is written as found, and pick_command
  // settles an unknown name when the input runs.
  std::string text = (below(rng, 4) ? first.command : second.command) + "\n";
  write_json(text, args, {});
  return write_out(text, out, max_out_size);
}
