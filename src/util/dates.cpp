#include "util/dates.hpp"

#include <fmt/format.h>

#include <ctime>
#include <string>

namespace fw {

std::string format_local(std::chrono::system_clock::time_point when, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, length);
}

namespace {

bool is_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

Status validate_mois(std::string_view mois) {
  const bool ok = mois.size() == 7 && is_digits(mois.substr(0, 4)) && mois[4] == '-' &&
                  is_digits(mois.substr(5, 2)) && mois.substr(5, 2) >= "01" && mois.substr(5, 2) <= "12";
  if (!ok) return fail("Mois invalide : " + std::string(mois) + " (format attendu AAAA-MM).");
  return {};
}

std::string month_key(int first_year, int offset) {
  const int months = first_year * 12 + offset;
  return fmt::format("{:04}-{:02}", months / 12, months % 12 + 1);
}

Status validate_annee(std::string_view annee) {
  if (annee.size() != 4 || !is_digits(annee)) {
    return fail("Année invalide : " + std::string(annee) + " (format attendu AAAA).");
  }
  return {};
}

}  // namespace fw
