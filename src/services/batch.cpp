/*
 * Runs the caller's step over every id, collecting each failure as a line of text instead of
 * stopping. With no failure the success count is the result; otherwise it survives only inside the
 * error text.
 */
#include "services/batch.hpp"

#include <fmt/format.h>

#include <string>

#include "services/texts/shared.hpp"

namespace fw {

Result<std::int64_t> run_batch(const std::vector<std::int64_t>& ids, std::string_view done, std::string_view item,
                               const std::function<Status(std::int64_t)>& step) {
  std::int64_t succeeded = 0;
  std::vector<std::string> failures;
  for (const std::int64_t id : ids) {
    auto result = step(id);
    if (result)
      ++succeeded;
    else
      failures.push_back(fmt::format("{} {}: {}", item, id, result.error()));
  }
  if (!failures.empty()) {
    return fail(batch_failures_text(succeeded, done, failures));
  }
  return succeeded;
}

}  // namespace fw
