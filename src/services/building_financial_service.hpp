#pragma once
// Figures of one building computed from its lots, tenants, rents and works:
// shared by the building statistics, the financial figures and the
// works-adjusted figures. Callers hold the connection and check ownership.

#include <cstdint>
#include <optional>
#include <string>

#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// Rates are fractions (0 to 1).
struct BuildingStats {
  std::int64_t total_lots = 0;
  std::int64_t occupied_lots = 0;
  Money monthly_income;
  Money total_arrears;
  double occupancy_rate = 0;
  double gross_yield = 0;
};
FW_RECORD(BuildingStats, total_lots, occupied_lots, monthly_income, total_arrears, occupancy_rate, gross_yield)

// Rates are percents. Monthly shares of yearly amounts are not rounded to the cent.
struct BuildingFinancialStats {
  Money revenue_monthly;
  Money revenue_yearly;
  Money owner_charges_yearly;
  double owner_charges_monthly = 0;
  Money loan_payment_monthly;
  Money loan_payment_yearly;
  double cashflow_monthly_before_tax = 0;
  Money cashflow_yearly_before_tax;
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
  Money travaux_annee_en_cours;
  double cashflow_mensuel_ajuste = 0;
  Money cashflow_annuel_ajuste;
  double rendement_net_ajuste_percent = 0;
};
FW_RECORD(BuildingAdjustedKpis, travaux_annee_en_cours, cashflow_mensuel_ajuste, cashflow_annuel_ajuste,
          rendement_net_ajuste_percent)

// A building's purchase and running costs, NULL read as 0.
struct BuildingCosts {
  Money valeur_acquisition;
  Money taxe_fonciere_annuelle;
  Money assurance_pno_annuelle;
  Money charges_non_recuperables_annuelles;
  Money mensualite_emprunt;
  Money apport_initial;
  std::optional<std::string> date_fin_pret;
};
FW_RECORD(BuildingCosts, valeur_acquisition, taxe_fonciere_annuelle, assurance_pno_annuelle,
          charges_non_recuperables_annuelles, mensualite_emprunt, apport_initial, date_fin_pret)

// Any building, whatever its owner or deletion mark; fails with
// kImmeubleIntrouvableText for an unknown id.
Result<BuildingCosts> read_building_costs(Database& db, std::int64_t building_id);

// The figures of a building from its costs and monthly income; the loan's
// remaining time is left to the caller.
BuildingFinancialStats building_financial_figures(const BuildingCosts& costs, Money monthly_income);

// Live lots and live tenants of the building only.
Result<BuildingStats> compute_building_stats(Database& db, std::int64_t building_id);

// The monthly rent and charges of the live tenants on the building's live lots.
Result<Money> compute_building_monthly_income(Database& db, std::int64_t building_id);

// The year's works charged against the rent of every tenant ever placed on a
// lot of the building; fails with kImmeubleIntrouvableText for an unknown id.
Result<BuildingAdjustedKpis> compute_building_adjusted_kpis(Database& db, std::int64_t building_id, int year);

}  // namespace fw
