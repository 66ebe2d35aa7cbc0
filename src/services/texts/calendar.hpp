/*
 * Builds the calendar's French texts: the refusal of a horizon and the titles of derived events.
 * Each function returns a new string and checks nothing.
 */
#pragma once
// French texts of the calendar (commands/calendar).

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// The limit is written into the sentence, so a change of the accepted horizon must be made here
// too.
inline std::string invalid_horizon_text(std::int64_t days_ahead) {
  return fmt::format("Horizon du calendrier invalide : {} jours (au plus 36 500 jours).", days_ahead);
}

// The titles of the events the calendar derives.
inline std::string arrears_event_title(std::string_view nom, std::string_view mois, std::string_view amount) {
  // The currency is added here, so `amount` comes already formatted and without a unit.
  return fmt::format("Relance impaye {} - {} ({} EUR)", nom, mois, amount);
}
inline std::string work_document_event_title(std::string_view subject, std::string_view kind) {
  return fmt::format("Document travaux a verifier: {} ({})", subject, kind);
}
inline std::string contract_document_event_title(std::string_view subject, std::string_view kind) {
  return fmt::format("Document contractuel a verifier: {} ({})", subject, kind);
}

}  // namespace fw
