/*
 * Registers the list of calendar events, bounded by daysAhead, and the upsert of one event.
 */
#include "commands/calendar.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_calendar_commands(CommandTable& table) {
  table.add("list_calendar_events", &list_calendar_events, {"daysAhead"});
  table.add("upsert_calendar_event", &upsert_calendar_event, {"eventType", "title", "dueDate"});
}

}  // namespace fw
