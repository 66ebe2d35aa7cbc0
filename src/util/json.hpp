/*
 * Converts between C++ values and JSON with templates that choose a branch by type at compile time
 * and recurse through optionals, vectors and records. Writing has two parallel routes, a tree from
 * to_json_value and direct text from write_json; they must agree type by type, so a branch changed
 * in one needs the same change in the other. Reading runs from parse_json_arguments to
 * from_json_value, which passes records to record_from_json, which calls back for each field. A
 * failed read returns its message in the Result.
 */
#pragma once
// JSON for commands: values written in record field order, and a strict reader
// of arguments whose messages name the value found and the kind expected.

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"

namespace fw {

using Json = nlohmann::ordered_json;

// Key under which the reader lists the keys an object held more than once.
inline constexpr std::string_view kDuplicateKeysMarker{"\0dup", 4};

// Parses argument text. Where an object repeats a key, the last value wins and
// the key is listed under kDuplicateKeysMarker, so a record can refuse it.
Result<Json> parse_json_arguments(std::string_view text);

// Compact JSON text; non-ASCII characters as UTF-8, invalid UTF-8 replaced.
std::string dump_compact(const Json& value);

// ---- writing ---------------------------------------------------------------

template <class T>
Json to_json_value(const T& value);

// The order of the branches matters. bool is tested before the integers because it is an integral
// type too, and Json before the string branch because it has implicit conversions of its own. A
// type that fits no branch stops the build at the static_assert.
template <class T>
Json to_json_value(const T& value) {
  if constexpr (is_optional_v<T>) {
    if (!value) return nullptr;
    return to_json_value(*value);
  } else if constexpr (std::is_same_v<T, Json> || std::is_same_v<T, bool>) {
    return value;
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<std::int64_t>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    // JSON has no NaN or infinity, so both are written as null.
    if (!std::isfinite(value)) return nullptr;
    return static_cast<double>(value);
  } else if constexpr (std::is_same_v<T, Money>) {
    // Money is written as a number of euros and AmountInCents as an integer count of cents, so
    // 10.50 euros comes out as 10.5 in one and 1050 in the other.
    return value.euros();
  } else if constexpr (std::is_same_v<T, AmountInCents>) {
    return value.cents();
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (is_vector_v<T>) {
    Json array = Json::array();
    for (const auto& item : value) array.push_back(to_json_value(item));
    return array;
  } else if constexpr (IsRecord<T>) {
    Json object = Json::object();
    // ordered_json keeps insertion order, so the keys follow the order in which for_each_field
    // visits the members.
    for_each_field<T>([&](const char* name, auto member) { object[name] = to_json_value(value.*member); });
    return object;
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type");
  }
}

// ---- writing text directly --------------------------------------------------

// Appends the compact JSON text of a string, as dump_compact writes it.
void write_json_string(std::string& out, std::string_view text);

// Appends the JSON text of a number, as dump_compact writes it.
void write_json_number(std::string& out, std::int64_t value);
// With two overloads, an argument such as a 32-bit integer would be ambiguous, hence the casts to
// std::int64_t and double where write_json calls them.
void write_json_number(std::string& out, double value);

// Appends the same text as dump_compact(to_json_value(value)), without
// building the tree.
template <class T>
void write_json(std::string& out, const T& value) {
  // Same branches in the same order as to_json_value; an absent optional is written as null and
  // its key is kept in a record.
  if constexpr (is_optional_v<T>) {
    if (!value) {
      out += "null";
    } else {
      write_json(out, *value);
    }
  } else if constexpr (std::is_same_v<T, Json>) {
    out += dump_compact(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    write_json_number(out, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) {
      out += "null";
    } else {
      write_json_number(out, static_cast<double>(value));
    }
  } else if constexpr (std::is_same_v<T, Money>) {
    write_json(out, value.euros());
  } else if constexpr (std::is_same_v<T, AmountInCents>) {
    write_json_number(out, value.cents());
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    write_json_string(out, std::string_view(value));
  } else if constexpr (is_vector_v<T>) {
    out += '[';
    // The comma goes before each element but the first, so an empty vector gives [] and no comma
    // trails.
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ',';
      first = false;
      write_json(out, item);
    }
    out += ']';
  } else if constexpr (IsRecord<T>) {
    out += '{';
    bool first = true;
    for_each_field<T>([&](const char* name, auto member) {
      if (!first) out += ',';
      first = false;
      write_json_string(out, name);
      out += ':';
      write_json(out, value.*member);
    });
    out += '}';
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type");
  }
}

template <class T>
std::string to_json_text(const T& value) {
  std::string out;
  write_json(out, value);
  return out;
}

// ---- reading ---------------------------------------------------------------

// "integer `5`", "string \"a\"", "floating point `1.0`": how a found value is named.
std::string describe_json_value(const Json& value);

// Names the wanted kind for error messages, and thereby limits what can be read: float passes the
// floating-point test in from_json_value but stops the build here. Optionals need no name, as the
// reader unwraps them first.
template <class T>
std::string expected_kind() {
  if constexpr (std::is_same_v<T, bool>)
    return "a boolean";
  else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, AmountInCents>)
    return "i64";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "i32";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, Money>)
    return "f64";
  else if constexpr (std::is_same_v<T, std::string>)
    return "a string";
  else if constexpr (is_vector_v<T>)
    return "a sequence";
  else if constexpr (IsRecord<T>)
    return "struct " + std::string(record_name<T>());
  else
    static_assert(sizeof(T) == 0, "no JSON reader for this type");
}

// Carries the message without a T, so readers of different result types can all return it as their
// failure.
inline std::unexpected<std::string> invalid_type(const Json& value, const std::string& expected) {
  return fail("invalid type: " + describe_json_value(value) + ", expected " + expected);
}

// Needed before record_from_json, which calls it by explicit template argument, while its own
// definition below calls record_from_json in turn.
template <class T>
Result<T> from_json_value(const Json& value);

// Reads a record from an object by field name or from an array by position. Keys that match no
// field are passed over without an error.
template <class T>
requires IsRecord<T> Result<T> record_from_json(const Json& value) {
  T out{};
  std::string error;
  if (value.is_object()) {
    const Json* duplicates = nullptr;
    // The view carries its length of 4, so the leading NUL is kept in the lookup key.
    if (auto it = value.find(std::string(kDuplicateKeysMarker)); it != value.end()) duplicates = &*it;
    for_each_field<T>([&](const char* name, auto member) {
      // for_each_field can't be left early, so after the first error the remaining calls return at
      // once. The error reported is therefore the first in field order, not in the order of the
      // text.
      if (!error.empty()) return;
      using M = std::remove_cvref_t<decltype(out.*member)>;
      if (duplicates) {
        // Tested field by field, so a repeated key that is no field of T raises nothing, and a
        // required field missing earlier in the record is reported before a later duplicate.
        for (const auto& key : *duplicates) {
          if (key == name) {
            error = std::string("duplicate field `") + name + "`";
            return;
          }
        }
      }
      auto it = value.find(name);
      if (it == value.end()) {
        // An absent optional keeps what T{} gave it. A key present with null goes on to
        // from_json_value, which yields an empty optional.
        if constexpr (is_optional_v<M>) return;
        error = std::string("missing field `") + name + "`";
        return;
      }
      auto field = from_json_value<M>(*it);
      if (!field) {
        error = std::move(field).error();
        return;
      }
      out.*member = std::move(*field);
    });
  } else if (value.is_array()) {
    // By position every field counts, optionals included: for a record of two fields, [1] fails
    // with "invalid length 1, expected struct ... with 2 elements", even if the second is
    // optional. A null can hold its place.
    constexpr std::size_t size = record_size<T>();
    const std::string expected = "struct " + std::string(record_name<T>()) + " with " + std::to_string(size) +
                                 (size == 1 ? " element" : " elements");
    std::size_t index = 0;
    for_each_field<T>([&](const char*, auto member) {
      if (!error.empty()) return;
      using M = std::remove_cvref_t<decltype(out.*member)>;
      if (index >= value.size()) {
        error = "invalid length " + std::to_string(index) + ", expected " + expected;
        return;
      }
      auto field = from_json_value<M>(value[index++]);
      if (!field) {
        error = std::move(field).error();
        return;
      }
      out.*member = std::move(*field);
    });
    // Extra elements are looked at once all fields have been read, so a wrong type in an earlier
    // element is reported first. Three elements for two fields give "invalid length 3".
    if (error.empty() && value.size() > size) {
      error = "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array";
    }
  } else {
    return invalid_type(value, expected_kind<T>());
  }
  if (!error.empty()) return fail(std::move(error));
  return out;
}

// Branches by T in the same order as the writers, so bool is handled before the integers. Nothing
// is coerced between kinds, save that an integer is accepted where a floating-point number or
// Money is wanted.
template <class T>
Result<T> from_json_value(const Json& value) {
  if constexpr (is_optional_v<T>) {
    if (value.is_null()) return T{};
    FW_TRY_ASSIGN(inner, from_json_value<typename T::value_type>(value));
    return T(std::move(inner));
  } else if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return invalid_type(value, expected_kind<T>());
    return value.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    // The parser stores non-negative integers as unsigned, and they are compared as uint64 so that
    // values beyond int64 are caught too. For u16, 70000 exceeds 65535 and is an invalid value,
    // not an invalid type.
    if (value.is_number_unsigned()) {
      const auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return fail("invalid value: integer `" + std::to_string(v) + "`, expected " + expected_kind<T>());
      }
      return static_cast<T>(v);
    }
    // is_number_integer() is true for unsigned values as well, which have already returned above,
    // so this handles signed ones: -1 for a u16 is below the minimum 0. The v > 0 guard keeps a
    // negative number from turning into a huge unsigned one in the second comparison.
    if (value.is_number_integer()) {
      const auto v = value.get<std::int64_t>();
      if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        return fail("invalid value: integer `" + std::to_string(v) + "`, expected " + expected_kind<T>());
      }
      return static_cast<T>(v);
    }
    // A number with a fraction part lands here even when whole: 5.0 is refused as floating point
    // `5.0`.
    return invalid_type(value, expected_kind<T>());
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return invalid_type(value, expected_kind<T>());
    return value.get<double>();
  } else if constexpr (std::is_same_v<T, Money>) {
    if (!value.is_number()) return invalid_type(value, expected_kind<T>());
    // from_input rounds to the cent on the decimal digits, so 12.345 becomes 12.35, and fails when
    // the amount is beyond the limit Money accepts.
    return Money::from_input(value.get<double>());
  } else if constexpr (std::is_same_v<T, AmountInCents>) {
    // Read as a whole count of cents: 1050 means 10.50 euros, and 10.5 is refused with i64 as the
    // expected kind.
    FW_TRY_ASSIGN(cents, from_json_value<std::int64_t>(value));
    return AmountInCents(Money::from_cents(cents));
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return invalid_type(value, expected_kind<T>());
    return value.get<std::string>();
  } else if constexpr (is_vector_v<T>) {
    if (!value.is_array()) return invalid_type(value, expected_kind<T>());
    T out;
    for (const auto& item : value) {
      FW_TRY_ASSIGN(element, from_json_value<typename T::value_type>(item));
      out.push_back(std::move(element));
    }
    return out;
  } else if constexpr (IsRecord<T>) {
    return record_from_json<T>(value);
  } else {
    static_assert(sizeof(T) == 0, "no JSON reader for this type");
  }
}

}  // namespace fw
