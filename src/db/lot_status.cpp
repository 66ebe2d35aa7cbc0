#include "db/lot_status.hpp"

#include <glib.h>

#include <memory>
#include <string>

#include "util/text.hpp"

namespace fw {

namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// Lower-cased (full Unicode case mapping) and composed, so that "OCCUPÉ" and a
// decomposed "occupe\u0301" both read as "occupé"; none for text that is not UTF-8.
std::optional<std::string> fold_case(std::string_view text) {
  const auto length = static_cast<gssize>(text.size());
  // Also refuses an embedded NUL, which would cut the text short below.
  if (!g_utf8_validate_len(text.data(), static_cast<gsize>(length), nullptr)) return std::nullopt;
  GText lower(g_utf8_strdown(text.data(), length));
  if (!lower) return std::nullopt;
  GText composed(g_utf8_normalize(lower.get(), -1, G_NORMALIZE_NFC));
  if (!composed) return std::nullopt;
  return std::string(composed.get());
}

}  // namespace

std::optional<LotStatus> parse_lot_status(std::string_view text) {
  const auto folded = fold_case(trim(text));
  if (!folded) return std::nullopt;
  if (folded->empty() || *folded == "vacant") return LotStatus::Vacant;
  if (*folded == "loue" || *folded == "occupe" || *folded == "occupé") return LotStatus::Loue;
  if (*folded == "travaux") return LotStatus::Travaux;
  return std::nullopt;
}

std::string_view lot_status_code(LotStatus status) {
  switch (status) {
    case LotStatus::Loue:
      return "loue";
    case LotStatus::Travaux:
      return "travaux";
    case LotStatus::Vacant:
      break;
  }
  return "vacant";
}

}  // namespace fw
