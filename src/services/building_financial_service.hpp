#pragma once
// Figures of one building computed from its lots, tenants, rents and works:
// shared by the building statistics, the financial figures and the
// works-adjusted figures. Callers hold the connection and check ownership.

#include <cstdint>
#include <optional>
#include <string>

#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// Rates are fractions (0 to 1).
struct BuildingStats {
  std::int64_t total_lots = 0;
  std::int64_t occupied_lots = 0;
  double monthly_income = 0;
  double total_arrears = 0;
  double occupancy_rate = 0;
  double gross_yield = 0;
};
FW_RECORD(BuildingStats, total_lots, occupied_lots, monthly_income, total_arrears, occupancy_rate, gross_yield)

// Rates are percents.
struct BuildingFinancialStats {
  double revenue_monthly = 0;
  double revenue_yearly = 0;
  double owner_charges_yearly = 0;
  double owner_charges_monthly = 0;
  double loan_payment_monthly = 0;
  double loan_payment_yearly = 0;
  double cashflow_monthly_before_tax = 0;
  double cashflow_yearly_before_tax = 0;
  double gross_yield_percent = 0;
  double net_yield_before_tax_percent = 0;
  double equity_yield_percent = 0;
  std::optional<std::string> loan_end_date;
  std::optional<std::string> loan_remaining_label;
};
FW_RECORD(BuildingFinancialStats, revenue_monthly, revenue_yearly, owner_charges_yearly, owner_charges_monthly,
          loan_payment_monthly, loan_payment_yearly, cashflow_monthly_before_tax, cashflow_yearly_before_tax,
          gross_yield_percent, net_yield_before_tax_percent, equity_yield_percent, loan_end_date, loan_remaining_label)

struct BuildingAdjustedKpis {
  double travaux_annee_en_cours = 0;
  double cashflow_mensuel_ajuste = 0;
  double cashflow_annuel_ajuste = 0;
  double rendement_net_ajuste_percent = 0;
};
FW_RECORD(BuildingAdjustedKpis, travaux_annee_en_cours, cashflow_mensuel_ajuste, cashflow_annuel_ajuste,
          rendement_net_ajuste_percent)

// Live lots and live tenants of the building only.
Result<BuildingStats> compute_building_stats(Database& db, std::int64_t building_id);

// The monthly rent and charges of the live tenants on the building's live lots.
Result<double> compute_building_monthly_income(Database& db, std::int64_t building_id);

// The year's works charged against the rent of every tenant ever placed on a
// lot of the building; fails with "Query returned no rows" for an unknown id.
Result<BuildingAdjustedKpis> compute_building_adjusted_kpis(Database& db, std::int64_t building_id, int year);

}  // namespace fw
