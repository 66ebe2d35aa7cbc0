/*
 * Carries a result that is either a value or an error, under the same fw and std names whichever
 * branch is compiled. A failure starts as an unexpected<G> and converts into an expected of the T
 * the receiving code wants, its E built from the G. The general template keeps a two-way variant,
 * value at index 0 and error at index 1; the void one keeps just an optional error, empty on
 * success. Test has_value() before using *, -> or error(), which check nothing themselves; value()
 * does check, and throws bad_expected_access with the error inside.
 */
#pragma once
// std::expected where the standard library provides it; otherwise a minimal
// stand-in with the same interface. libstdc++ 12 hides <expected> from clang 14,
// whose concepts level is below the one the header asks for, and the sanitizer
// and fuzzing build uses clang 14. The stand-in is also made visible as
// std::expected / std::unexpected so that the code reads the same either way.

#include <expected>

#if defined(__cpp_lib_expected)

namespace fw {
using std::bad_expected_access;
using std::expected;
using std::unexpect;
using std::unexpect_t;
using std::unexpected;
}  // namespace fw

#else

#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace fw {

// Marks an error so that it can't be mistaken for a value when T and E are alike: a plain 5 given
// to expected<int, int> is a value, unexpected(5) is an error.
template <class E>
class unexpected {
 public:
  // Constrained as the standard's.
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <class G = E>
  requires(!std::is_same_v<std::remove_cvref_t<G>, unexpected> &&
           !std::is_same_v<std::remove_cvref_t<G>, std::in_place_t> &&
           std::is_constructible_v<E, G>) constexpr explicit unexpected(G&& error)
      : error_(std::forward<G>(error)) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)

  template <class... Args>
  constexpr explicit unexpected(std::in_place_t, Args&&... args) : error_(std::forward<Args>(args)...) {}

  // The four overloads hand the error out with the constness and value category of the wrapper.
  // std::move(u).error() is thus an rvalue, which is what lets expected take the error over
  // without a copy.
  constexpr const E& error() const& noexcept { return error_; }
  constexpr E& error() & noexcept { return error_; }
  constexpr const E&& error() const&& noexcept { return std::move(error_); }
  constexpr E&& error() && noexcept { return std::move(error_); }

  template <class G>
  friend constexpr bool operator==(const unexpected& a, const unexpected<G>& b) {
    // Goes through error() because unexpected<G> is a different class when G differs, and its
    // error_ is private.
    return a.error() == b.error();
  }

 private:
  E error_;
};

// Takes E by value so that arrays decay: unexpected("no") becomes unexpected<const char*>, which
// an expected with a std::string error can then convert from.
template <class E>
unexpected(E) -> unexpected<E>;

// Owns its error, so the exception outlives the expected it came from. A handler for
// std::exception sees just the fixed text; reading the error takes a handler that names the same
// E.
template <class E>
class bad_expected_access : public std::exception {
 public:
  explicit bad_expected_access(E error) : error_(std::move(error)) {}
  const char* what() const noexcept override { return "bad access to expected without expected value"; }
  const E& error() const& noexcept { return error_; }
  E&& error() && noexcept { return std::move(error_); }

 private:
  E error_;
};

struct unexpect_t {
  // Explicit, so a bare {} can't stand in for the tag and pick the error constructor.
  explicit unexpect_t() = default;
};
inline constexpr unexpect_t unexpect{};

// Declared ahead because the traits below name it, and its own constraints in turn use those
// traits.
template <class T, class E>
class expected;

namespace expected_detail {

template <class T>
inline constexpr bool is_expected = false;
// Matches the bare type alone, not a reference or a const one, hence the remove_cvref_t where the
// constructors apply it.
template <class T, class E>
inline constexpr bool is_expected<expected<T, E> > = true;

template <class T>
inline constexpr bool is_unexpected = false;
template <class E>
inline constexpr bool is_unexpected<unexpected<E> > = true;

// The error alternative, a type of its own even when T and E are the same.
template <class E>
struct Error {
  E value;
};

}  // namespace expected_detail

template <class T, class E>
class expected {
  using Error = expected_detail::Error<E>;

 public:
  using value_type = T;
  using error_type = E;
  using unexpected_type = unexpected<E>;

  // The default state is success, not error: expected<int, E>{} holds the value 0.
  constexpr expected() requires std::is_default_constructible_v<T> : storage_(std::in_place_index<0>) {}

  // The exclusions keep this catch-all from competing with the tag, copy and unexpected
  // constructors when T could also be built from those arguments. It stays implicit when U
  // converts to T implicitly, so a function can simply return its value; a std::vector<int> result
  // can't be returned as the bare number 5, since that vector constructor is explicit.
  template <class U = T>
  requires(!std::is_same_v<std::remove_cvref_t<U>, std::in_place_t> &&
           !std::is_same_v<std::remove_cvref_t<U>, unexpect_t> &&
           !expected_detail::is_expected<std::remove_cvref_t<U> > &&
           !expected_detail::is_unexpected<std::remove_cvref_t<U> > &&
           std::is_constructible_v<T, U>) constexpr explicit(!std::is_convertible_v<U, T>)
      expected(U&& value)  // NOLINT(bugprone-forwarding-reference-overload): constrained as the standard's
      : storage_(std::in_place_index<0>, std::forward<U>(value)) {}

  template <class G>
  requires std::is_constructible_v<E, const G&>
  constexpr explicit(!std::is_convertible_v<const G&, E>) expected(const unexpected<G>& error)
      : storage_(std::in_place_index<1>, Error{E(error.error())}) {}

  // unexpected<G>&& is a plain rvalue reference here, not a forwarding one, so named wrappers go
  // to the copying overload above. std::move(error).error() selects the && accessor, and E is
  // built by moving the G.
  template <class G>
  requires std::is_constructible_v<E, G>
  constexpr explicit(!std::is_convertible_v<G, E>) expected(unexpected<G>&& error)
      : storage_(std::in_place_index<1>, Error{E(std::move(error).error())}) {}

  template <class... Args>
  constexpr explicit expected(std::in_place_t, Args&&... args)
      : storage_(std::in_place_index<0>, std::forward<Args>(args)...) {}

  // E is built first and then moved into the variant inside its Error wrapper, so E needs a move
  // or copy constructor. The std::in_place form builds T directly in the storage.
  template <class... Args>
  constexpr explicit expected(unexpect_t, Args&&... args)
      : storage_(std::in_place_index<1>, Error{E(std::forward<Args>(args)...)}) {}

  template <class U = T>
  requires(!expected_detail::is_expected<std::remove_cvref_t<U> > &&
           !expected_detail::is_unexpected<std::remove_cvref_t<U> > && std::is_constructible_v<T, U> &&
           std::is_assignable_v<T&, U>) constexpr expected&
  operator=(U&& value) {
    // Rebuilds instead of assigning: emplace destroys the alternative held and constructs a new T,
    // so T's own operator= doesn't run even when a value was already there.
    storage_.template emplace<0>(std::forward<U>(value));
    return *this;
  }
  template <class G>
  constexpr expected& operator=(const unexpected<G>& error) {
    storage_.template emplace<1>(Error{E(error.error())});
    return *this;
  }
  template <class G>
  constexpr expected& operator=(unexpected<G>&& error) {
    storage_.template emplace<1>(Error{E(std::move(error).error())});
    return *this;
  }

  template <class... Args>
  constexpr T& emplace(Args&&... args) {
    // Works from either state; after an error it turns the object back into a success.
    return storage_.template emplace<0>(std::forward<Args>(args)...);
  }

  // Every other state test in this class goes through here, so the rule that index 0 is the value
  // must match the in_place_index and emplace indexes used above.
  constexpr bool has_value() const noexcept { return storage_.index() == 0; }
  constexpr explicit operator bool() const noexcept { return has_value(); }

  // Requires has_value(): get_if gives a null pointer when the error is held, and it is
  // dereferenced untested. std::addressof yields the real address even if T overloads operator&.
  constexpr const T* operator->() const noexcept { return std::addressof(*std::get_if<0>(&storage_)); }
  constexpr T* operator->() noexcept { return std::addressof(*std::get_if<0>(&storage_)); }
  constexpr const T& operator*() const& noexcept { return *std::get_if<0>(&storage_); }
  constexpr T& operator*() & noexcept { return *std::get_if<0>(&storage_); }
  constexpr const T&& operator*() const&& noexcept { return std::move(*std::get_if<0>(&storage_)); }
  constexpr T&& operator*() && noexcept { return std::move(*std::get_if<0>(&storage_)); }

  constexpr const T& value() const& {
    if (!has_value()) throw bad_expected_access<E>(error());
    return **this;
  }
  constexpr T& value() & {
    // The lvalue overloads copy the error into the exception and leave this object as it was.
    if (!has_value()) throw bad_expected_access<E>(error());
    return **this;
  }
  constexpr T&& value() && {
    // Inside a member *this is an lvalue even in a && overload, so error() and **this yield
    // lvalues and need the explicit std::move. After the throw the error left here is moved from.
    if (!has_value()) throw bad_expected_access<E>(std::move(error()));
    return std::move(**this);
  }

  // The mirror of operator*: requires that has_value() is false, because get_if<1> is null while a
  // value is held.
  constexpr const E& error() const& noexcept { return std::get_if<1>(&storage_)->value; }
  constexpr E& error() & noexcept { return std::get_if<1>(&storage_)->value; }
  constexpr const E&& error() const&& noexcept { return std::move(std::get_if<1>(&storage_)->value); }
  constexpr E&& error() && noexcept { return std::move(std::get_if<1>(&storage_)->value); }

  template <class U>
  constexpr T value_or(U&& fallback) const& {
    // The fallback expression is evaluated by the caller even when a value is present; just its
    // conversion to T is skipped.
    return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
  constexpr T value_or(U&& fallback) && {
    return has_value() ? std::move(**this) : static_cast<T>(std::forward<U>(fallback));
  }

  template <class U, class G>
  friend constexpr bool operator==(const expected& a, const expected<U, G>& b) {
    // A value and an error are unequal even if T and E are the same type with the same content.
    // Past this line both sides are in the same state, so the accessors below are valid on both.
    if (a.has_value() != b.has_value()) return false;
    return a.has_value() ? *a == *b : a.error() == b.error();
  }
  // Without the exclusions, comparing with an expected or an unexpected would also match this
  // overload and could be ambiguous.
  template <class U>
  requires(!expected_detail::is_expected<U> && !expected_detail::is_unexpected<U>) friend constexpr bool operator==(
      const expected& a, const U& value) {
    return a.has_value() && *a == value;
  }
  template <class G>
  friend constexpr bool operator==(const expected& a, const unexpected<G>& error) {
    return !a.has_value() && a.error() == error.error();
  }

 private:
  std::variant<T, Error> storage_;
};

// Success has nothing to store, so the optional error is the whole state and has_value() is its
// negation. A default-constructed object is a success.
template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;
  using unexpected_type = unexpected<E>;

  constexpr expected() noexcept = default;
  constexpr explicit expected(std::in_place_t) noexcept {}

  template <class G>
  requires std::is_constructible_v<E, const G&>
  constexpr explicit(!std::is_convertible_v<const G&, E>) expected(const unexpected<G>& error)
      : error_(std::in_place, error.error()) {}

  template <class G>
  requires std::is_constructible_v<E, G>
  constexpr explicit(!std::is_convertible_v<G, E>) expected(unexpected<G>&& error)
      : error_(std::in_place, std::move(error).error()) {}

  template <class... Args>
  constexpr explicit expected(unexpect_t, Args&&... args) : error_(std::in_place, std::forward<Args>(args)...) {}

  template <class G>
  constexpr expected& operator=(const unexpected<G>& error) {
    // Sets the error from either state, replacing an earlier one; emplace() is the way back to
    // success.
    error_.emplace(error.error());
    return *this;
  }
  template <class G>
  constexpr expected& operator=(unexpected<G>&& error) {
    error_.emplace(std::move(error).error());
    return *this;
  }

  constexpr void emplace() noexcept { error_.reset(); }

  constexpr bool has_value() const noexcept { return !error_.has_value(); }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  // Does nothing, but lets generic code write *result for void as for other types.
  constexpr void operator*() const noexcept {}

  constexpr void value() const& {
    if (!has_value()) throw bad_expected_access<E>(error());
  }
  constexpr void value() && {
    if (!has_value()) throw bad_expected_access<E>(std::move(error()));
  }

  // Requires has_value() to be false, since dereferencing an empty optional is undefined.
  constexpr const E& error() const& noexcept { return *error_; }
  constexpr E& error() & noexcept { return *error_; }
  constexpr const E&& error() const&& noexcept { return std::move(*error_); }
  constexpr E&& error() && noexcept { return std::move(*error_); }

  template <class G>
  friend constexpr bool operator==(const expected& a, const expected<void, G>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Both sides are in the same state here, so a success on the left means two successes, equal
    // with no error read.
    return a.has_value() || a.error() == b.error();
  }
  template <class G>
  friend constexpr bool operator==(const expected& a, const unexpected<G>& error) {
    return !a.has_value() && a.error() == error.error();
  }

 private:
  std::optional<E> error_;
};

}  // namespace fw

namespace std {
using ::fw::bad_expected_access;
using ::fw::expected;
using ::fw::unexpect;
using ::fw::unexpect_t;
using ::fw::unexpected;
}  // namespace std

#endif
