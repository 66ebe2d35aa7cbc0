#pragma once
// The register's row of a contractor and its detail view: the row, its
// figures, its documents with their expiry counts, and its works.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/contractor_stats_repository.hpp"
#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

struct Artisan {
  std::int64_t id = 0;
  std::string nom;
  std::string specialite;
  std::string telephone;
  std::string email;
  std::string siret;
  std::string assurance;
  std::string rib;
  std::optional<std::int64_t> rating;
  std::string rating_comment;
  std::string notes;
};
FW_RECORD(Artisan, id, nom, specialite, telephone, email, siret, assurance, rib, rating, rating_comment, notes)

// The columns of an Artisan, in its order.
inline constexpr std::string_view kArtisanColumns =
    "id, nom, specialite, telephone, email, siret, assurance, rib, rating, rating_comment, notes";

}  // namespace fw
