#include "services/contractor_detail_service.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace fw {

Result<ContractorDetails> compute_contractor_details(Database& db, std::int64_t contractor_id) {
  FW_TRY_ASSIGN(artisan, db.query_one<Artisan>("SELECT " + std::string(kArtisanColumns) + " FROM artisan WHERE id = ?1",
                                               contractor_id));
  FW_TRY_ASSIGN(stats, query_contractor_stats(db, contractor_id));
  if (stats.empty()) return fail(std::string(kNoRowsText));
  FW_TRY_ASSIGN(documents, load_contractor_documents(db, contractor_id));
  // Latest intervention first; works without any date last, higher id first among equals.
  FW_TRY_ASSIGN(interventions, db.query_all<ContractorIntervention>(R"sql(
    SELECT t.id, t.titre, COALESCE(t.date_fin_reelle, t.date_fin_prevue, t.date_debut), t.statut,
           COALESCE(t.cout_prevu, 0), COALESCE(t.cout_reel, 0)
      FROM travaux t
     WHERE t.artisan_id = ?1
     ORDER BY COALESCE(t.date_fin_reelle, t.date_fin_prevue, t.date_debut) DESC, t.id DESC)sql",
                                                                    contractor_id));
  ContractorDetails details{.id = artisan.id,
                            .nom = std::move(artisan.nom),
                            .specialite = std::move(artisan.specialite),
                            .telephone = std::move(artisan.telephone),
                            .email = std::move(artisan.email),
                            .siret = std::move(artisan.siret),
                            .assurance = std::move(artisan.assurance),
                            .rib = std::move(artisan.rib),
                            .rating = artisan.rating,
                            .rating_comment = std::move(artisan.rating_comment),
                            .notes = std::move(artisan.notes),
                            .stats = std::move(stats.front()),
                            .documents_expired = 0,
                            .documents_to_renew = 0,
                            .documents = {},
                            .interventions = std::move(interventions)};
  details.documents_expired = std::ranges::count_if(documents, [](const auto& d) { return d.is_expired; });
  details.documents_to_renew = std::ranges::count_if(documents, [](const auto& d) { return d.expires_soon; });
  details.documents = std::move(documents);
  return details;
}

}  // namespace fw
