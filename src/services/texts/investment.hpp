#pragma once
// French texts of the investment simulation (commands/investment).

#include <string_view>

namespace fw {

inline constexpr std::string_view kPrixNonPositif = "Le prix d'acquisition doit etre positif.";

}  // namespace fw
