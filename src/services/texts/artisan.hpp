#pragma once
// French texts of the contractors (commands/artisan).

#include <string_view>

namespace fw {

inline constexpr std::string_view kArtisanIntrouvableText = "Artisan introuvable.";
inline constexpr std::string_view kRatingRangeText = "La note doit être comprise entre 1 et 5.";

}  // namespace fw
