#include "services/work_detail_service.hpp"

#include <cmath>
#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

#include "util/dates.hpp"

namespace fw {

std::chrono::year_month_day local_today_date() {
  // local_today() always reads back as a date.
  return *parse_day(local_today(), 4, 4);
}

std::optional<std::chrono::year_month_day> read_work_date(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_day(*text, 1, 6);
}

long days_between(std::chrono::year_month_day from, std::chrono::year_month_day to) {
  return static_cast<long>((std::chrono::sys_days(to) - std::chrono::sys_days(from)).count());
}

bool is_travaux_overdue(std::string_view statut, const std::optional<std::string>& date_fin_prevue,
                        std::chrono::year_month_day today) {
  if (statut == "termine") return false;
  const auto planned_end = read_work_date(date_fin_prevue);
  return planned_end && *planned_end < today;
}

BudgetVariance budget_variance(double cout_prevu, double cout_reel) {
  BudgetVariance variance;
  const auto prevu = Money::from_euros(cout_prevu);
  const auto reel = Money::from_euros(cout_reel);
  // Costs beyond the stored range (older files only) fall back to plain arithmetic.
  variance.amount = prevu && reel ? (*reel - *prevu).euros() : round_cents(cout_reel - cout_prevu);
  if (std::fabs(cout_prevu) >= std::numeric_limits<double>::epsilon()) {
    variance.percent = variance.amount / cout_prevu * 100.0;
  }
  return variance;
}

}  // namespace fw
