#pragma once
// What every reader of a work derives from it: the budget variance, the
// overdue flag, the schedule figures, and the detail view of one work.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/money.hpp"
#include "util/record.hpp"
#include "util/sqlite.hpp"

namespace fw {

// The local calendar date of the moment of the call.
std::chrono::year_month_day local_today_date();

// A "%Y-%m-%d" text as a date; none for an absent or unreadable one.
std::optional<std::chrono::year_month_day> read_work_date(const std::optional<std::string>& text);

// Whole calendar days from `from` to `to` (negative when `to` comes first).
long days_between(std::chrono::year_month_day from, std::chrono::year_month_day to);

// A work is overdue when it is not "termine" (exactly) and its planned end,
// read as "%Y-%m-%d", is before today. An absent or unreadable date is never overdue.
bool is_travaux_overdue(std::string_view statut, const std::optional<std::string>& date_fin_prevue,
                        std::chrono::year_month_day today);

struct BudgetVariance {
  double amount = 0;              // actual minus planned, to the cent
  std::optional<double> percent;  // of the planned cost, unrounded; none when it is 0
};

BudgetVariance budget_variance(double cout_prevu, double cout_reel);

}  // namespace fw
