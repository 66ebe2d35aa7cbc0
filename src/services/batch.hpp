#pragma once
// A batch of steps that goes on past failures and reports them together.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace fw {

// Runs `step` for each id in order, going on past failures, and answers how
// many succeeded; when any failed, the error "{n} {done}, {m} échec(s):
// {item} {id}: {error} | …".
Result<std::int64_t> run_batch(const std::vector<std::int64_t>& ids, std::string_view done, std::string_view item,
                               const std::function<Status(std::int64_t)>& step);

}  // namespace fw
