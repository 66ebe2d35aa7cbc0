#pragma once
// A lot's status: the codes, and the one reading of a typed or stored text.

#include <optional>
#include <string_view>

namespace fw {

enum class LotStatus { Vacant, Loue, Travaux };

// The one reading of a typed or stored status: trimmed, lower-cased; empty is
// vacant, "occupe"/"occupé" are loue; anything else is refused (none).
std::optional<LotStatus> parse_lot_status(std::string_view text);

// The stored code: "vacant", "loue" or "travaux".
std::string_view lot_status_code(LotStatus status);

}  // namespace fw
