#pragma once
// The register's row of a contractor and its detail view: the row, its
// figures, its documents with their expiry counts, and its works.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/contractor_stats_repository.hpp"
#include "services/work_documents.hpp"
#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// A contractor's own columns, as a form saves them and as a read gives them back.
struct ArtisanFields {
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

struct Artisan : ArtisanFields {
  std::int64_t id = 0;
};
FW_RECORD(Artisan, id, nom, specialite, telephone, email, siret, assurance, rib, rating, rating_comment, notes)

// The columns of an Artisan, in its order.
inline constexpr std::string_view kArtisanColumns =
    "id, nom, specialite, telephone, email, siret, assurance, rib, rating, rating_comment, notes";

struct ContractorIntervention {
  std::int64_t work_id = 0;
  std::string titre;
  std::optional<std::string> date;
  std::string statut;
  Money cout_prevu;
  Money cout_reel;
};
FW_RECORD(ContractorIntervention, work_id, titre, date, statut, cout_prevu, cout_reel)

struct ContractorDetails : Artisan {
  ContractorStats stats;
  std::int64_t documents_expired = 0;
  std::int64_t documents_to_renew = 0;
  std::vector<ContractorDocument> documents;
  std::vector<ContractorIntervention> interventions;
};
FW_RECORD(ContractorDetails, id, nom, specialite, telephone, email, siret, assurance, rib, rating, rating_comment,
          notes, stats, documents_expired, documents_to_renew, documents, interventions)

// The detail of one contractor, whatever the owner of its rows;
// kArtisanIntrouvableText for an unknown id. The caller holds the connection.
Result<ContractorDetails> compute_contractor_details(Database& db, std::int64_t contractor_id);

}  // namespace fw
