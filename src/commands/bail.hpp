/*
 * These are two plain records and the three commands that read, store and list them. The field
 * names are also the column names or aliases of the queries behind them, so a renamed field has to
 * be renamed in the FW_RECORD list and in the SQL as well.
 */
#pragma once
// The lease of each tenant (at most one) and the leases as choices for other pages.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

// Default values are those of a tenant without a stored lease.
struct Bail {
  std::optional<std::int64_t> id;
  std::int64_t locataire_id = 0;
  std::optional<std::string> type_bail;
  std::optional<std::string> date_debut;
  std::optional<std::string> date_fin;
  std::optional<std::string> date_revision_anniversaire;
  std::optional<std::string> indice_irl_reference;
  std::optional<std::int64_t> duree_mois;
  double depot_garantie = 0;
  std::optional<std::string> caution;
  bool revision_annuelle = false;
  // This is the same 3 that get_bail reads for an empty column; change both together.
  std::int64_t preavis_mois = 3;
  std::optional<std::string> garant_nom;
  std::optional<std::string> garant_email;
  std::optional<std::string> garant_telephone;
  std::optional<std::string> notes;
};
FW_RECORD(Bail, id, locataire_id, type_bail, date_debut, date_fin, date_revision_anniversaire, indice_irl_reference,
          duree_mois, depot_garantie, caution, revision_annuelle, preavis_mois, garant_nom, garant_email,
          garant_telephone, notes)

struct BailOption {
  std::int64_t bail_id = 0;
  std::int64_t locataire_id = 0;
  std::string locataire_nom;
  std::string lot_label;
  std::optional<std::string> date_debut;
  std::optional<std::string> date_fin;
};
FW_RECORD(BailOption, bail_id, locataire_id, locataire_nom, lot_label, date_debut, date_fin)

Result<Bail> get_bail(AppState& state, std::int64_t locataire_id);
// Replaces the tenant's whole lease, so a caller that changes one field starts from the record
// get_bail returned.
Result<void> save_bail(AppState& state, Bail bail);
Result<std::vector<BailOption>> list_bail_options(AppState& state);

}  // namespace fw
