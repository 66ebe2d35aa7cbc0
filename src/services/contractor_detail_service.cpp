/*
 * Builds a contractor's detail view from four reads in turn: its own row, its figures, its
 * documents and its works. The first read that fails ends the call with its error, so a partly
 * filled view is never returned.
 */
#include "services/contractor_detail_service.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "services/texts/artisan.hpp"

namespace fw {

Result<ContractorDetails> compute_contractor_details(Database& db, std::int64_t contractor_id) {
  FW_TRY_ASSIGN(artisan, db.query_optional<Artisan>(
                             "SELECT " + std::string(kArtisanColumns) + " FROM artisan WHERE id = ?1", contractor_id));
  if (!artisan) return fail(std::string(kArtisanIntrouvableText));
  FW_TRY_ASSIGN(stats, query_contractor_stats(db, contractor_id));
  // A contractor without works still has a row of figures, so an empty list means that the
  // contractor was not found. The check must come before front(), which needs an element.
  if (stats.empty()) return fail(std::string(kArtisanIntrouvableText));
  FW_TRY_ASSIGN(documents, load_contractor_documents(db, contractor_id));
  // Latest intervention first; works without any date last, higher id first among equals.
  FW_TRY_ASSIGN(interventions, db.query_all<ContractorIntervention>(R"sql(
    SELECT t.id AS work_id, t.titre, COALESCE(t.date_fin_reelle, t.date_fin_prevue, t.date_debut) AS date, t.statut,
           COALESCE(t.cout_prevu, 0) AS cout_prevu, COALESCE(t.cout_reel, 0) AS cout_reel
      FROM travaux t
     WHERE t.artisan_id = ?1
     ORDER BY COALESCE(t.date_fin_reelle, t.date_fin_prevue, t.date_debut) DESC, t.id DESC)sql",
                                                                    contractor_id));
  // The values follow the order of the base and then the fields; the counts and documents start
  // empty and are filled below.
  ContractorDetails details{std::move(*artisan), std::move(stats.front()), 0, 0, {}, std::move(interventions)};
  details.documents_expired = std::ranges::count_if(documents, [](const auto& d) { return d.is_expired; });
  details.documents_to_renew = std::ranges::count_if(documents, [](const auto& d) { return d.expires_soon; });
  details.documents = std::move(documents);
  return details;
}

}  // namespace fw
