#pragma once
// Errors are values: a handler returns its value or the text the user will read.

#include <string>
#include <utility>

#include "util/expected.hpp"

namespace fw {

template <class T>
using Result = std::expected<T, std::string>;

using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace fw

#define FW_CONCAT_INNER(a, b) a##b
#define FW_CONCAT(a, b) FW_CONCAT_INNER(a, b)

// Returns the error of an expression of type Result<T> from the enclosing function.
#define FW_TRY(expr)                                                           \
  do {                                                                         \
    auto&& fw_try_result_ = (expr);                                            \
    if (!fw_try_result_) return ::fw::fail(std::move(fw_try_result_).error()); \
  } while (0)

// Declares `var` from the value of a Result, or returns its error.
#define FW_TRY_ASSIGN(var, expr) FW_TRY_ASSIGN_IMPL(FW_CONCAT(fw_try_tmp_, __LINE__), var, expr)
#define FW_TRY_ASSIGN_IMPL(tmp, var, expr)             \
  auto tmp = (expr);                                   \
  if (!tmp) return ::fw::fail(std::move(tmp).error()); \
  auto var = std::move(*tmp)
