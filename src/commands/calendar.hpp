#pragma once
// The calendar of due dates: deadlines the user stores, with the open arrears
// cases and the expiring works and contract documents of the active owner.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct CalendarEvent {
  std::int64_t id = 0;
  std::string event_type;
  std::string title;
  std::string due_date;
  std::string status;
  std::string source;
};
FW_RECORD(CalendarEvent, id, event_type, title, due_date, status, source)

// The farthest horizon, ahead or back, that list_calendar_events takes.
inline constexpr std::int64_t kLongestDaysAhead = 36'500;

// Every entry due by the horizon (today, local date, plus `days_ahead`, 90 when
// absent), past ones included, in due date order. A horizon beyond
// kLongestDaysAhead days either way is refused.
Result<std::vector<CalendarEvent>> list_calendar_events(AppState& state, std::optional<std::int64_t> days_ahead);
// Always adds a new deadline; answers its id.
Result<std::int64_t> upsert_calendar_event(AppState& state, std::string event_type, std::string title,
                                           std::string due_date);

}  // namespace fw
