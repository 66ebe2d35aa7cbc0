#pragma once
// Records: plain structs whose fields are listed once, in JSON order, with
// FW_RECORD(Type, field, ...). The list drives JSON writing, argument decoding
// and reading a row into the struct. Records that share fields derive from one
// plain struct holding them; their own lists name the inherited fields too.

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace fw {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_optional_v = is_optional<T>::value;

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
inline constexpr bool is_vector_v = is_vector<T>::value;

template <class S, class M>
struct FieldDesc {
  const char* name;
  M S::*member;
};

// Found by argument-dependent lookup on the record's namespace.
template <class T>
concept IsRecord = requires {
  fw_record_fields(static_cast<T*>(nullptr));
};

template <class T>
constexpr auto record_fields() {
  return fw_record_fields(static_cast<T*>(nullptr));
}

template <class T>
constexpr std::string_view record_name() {
  return fw_record_name(static_cast<T*>(nullptr));
}

template <class T>
constexpr std::size_t record_size() {
  return std::tuple_size_v<decltype(record_fields<T>())>;
}

// Calls f(name, member_pointer) for each field, in order.
template <class T, class F>
constexpr void for_each_field(F&& f) {
  std::apply([&](auto... field) { (f(field.name, field.member), ...); }, record_fields<T>());
}

}  // namespace fw

#define FW_PARENS ()
#define FW_EXPAND(...) FW_EXPAND3(FW_EXPAND3(FW_EXPAND3(FW_EXPAND3(__VA_ARGS__))))
#define FW_EXPAND3(...) FW_EXPAND2(FW_EXPAND2(FW_EXPAND2(FW_EXPAND2(__VA_ARGS__))))
#define FW_EXPAND2(...) FW_EXPAND1(FW_EXPAND1(FW_EXPAND1(FW_EXPAND1(__VA_ARGS__))))
#define FW_EXPAND1(...) __VA_ARGS__
#define FW_FOR_EACH(macro, S, ...) __VA_OPT__(FW_EXPAND(FW_FOR_EACH_HELPER(macro, S, __VA_ARGS__)))
#define FW_FOR_EACH_HELPER(macro, S, a1, ...) \
  macro(S, a1) __VA_OPT__(, FW_FOR_EACH_AGAIN FW_PARENS(macro, S, __VA_ARGS__))
#define FW_FOR_EACH_AGAIN() FW_FOR_EACH_HELPER
#define FW_FIELD_DESC(S, m) \
  ::fw::FieldDesc<S, decltype(S::m)> { #m, &S::m }

// Declares the fields of record S in order. Use at namespace scope, next to S.
#define FW_RECORD(S, ...)                                               \
  [[maybe_unused]] inline constexpr auto fw_record_fields(S*) {         \
    return std::make_tuple(FW_FOR_EACH(FW_FIELD_DESC, S, __VA_ARGS__)); \
  }                                                                     \
  [[maybe_unused]] inline constexpr std::string_view fw_record_name(S*) { return #S; }
