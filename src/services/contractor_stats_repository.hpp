#pragma once
// Each contractor's figures over its works, whatever their owner.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

struct ContractorStats {
  std::int64_t contractor_id = 0;
  std::string contractor_name;
  std::int64_t total_jobs = 0;
  std::int64_t completed_jobs = 0;
  Money total_planned_cost;
  Money total_actual_cost;
  std::optional<std::string> last_intervention_date;
  Money average_cost;
};
FW_RECORD(ContractorStats, contractor_id, contractor_name, total_jobs, completed_jobs, total_planned_cost,
          total_actual_cost, last_intervention_date, average_cost)

// One entry per contractor (its last intervention: the greatest of its works'
// actual end, else planned end, else start) in name order (ASCII letters folded), or the one
// contractor `contractor_id` names (none when it names none).
Result<std::vector<ContractorStats>> query_contractor_stats(Database& db, std::optional<std::int64_t> contractor_id);

}  // namespace fw
