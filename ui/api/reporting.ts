import { invoke } from './invoke';

export interface TopEncoursEntry {
  locataire_nom: string;
  encours: number;
}

export interface DashboardStats {
  total_locataires: number;
  encours_total: number;
  quittances_mois_courant: number;
  quittances_a_valider: number;
  quittances_a_envoyer: number;
  quittances_envoyees_mois: number;
  locataires_en_retard: number;
  total_du_mois: number;
  total_percu_mois: number;
  taux_encaissement_mois: number;
  top_encours: TopEncoursEntry[];
  total_immeubles: number;
  total_lots: number;
  lots_occupes: number;
  taux_occupation_global: number;
  revenus_mensuels: number;
  depenses_fixes_mensuelles: number;
  depenses_travaux_mois: number;
  solde_net_mois: number;
  revenus_mensuels_precedent: number;
  depenses_fixes_mensuelles_precedent: number;
  solde_net_mois_precedent: number;
  cashflow_annuel_projete: number;
  travaux_prevus_restants: number;
  total_chantiers: number;
  chantiers_termines: number;
  chantiers_en_cours: number;
  chantiers_en_retard: number;
  travaux_cout_prevu_total: number;
  travaux_cout_reel_total: number;
  travaux_variance_total: number;
  documents_artisan_expires: number;
  travaux_en_retard: number;
}

export interface CashflowMonth {
  month: string;
  inflow: number;
  outflow: number;
  net: number;
}

export interface InvestmentMetrics {
  yield_gross_percent: number;
  yield_net_percent: number;
  monthly_cashflow: number;
  annual_cashflow: number;
}

export async function exportAnnualReportCsv(year: number, targetDir?: string | null): Promise<string> {
  return invoke('export_annual_report_csv', { year, targetDir: targetDir ?? null });
}

export async function exportAnnualReportPdf(year: number, targetDir?: string | null): Promise<string> {
  return invoke('export_annual_report_pdf', { year, targetDir: targetDir ?? null });
}

export async function exportAnnualReportExcel(year: number, targetDir?: string | null): Promise<string> {
  return invoke('export_annual_report_excel', { year, targetDir: targetDir ?? null });
}

export async function getDashboardStats(): Promise<DashboardStats> {
  return invoke('get_dashboard_stats', {});
}

export async function buildCashflowProjection(months?: number | null): Promise<CashflowMonth[]> {
  return invoke('build_cashflow_projection', { months: months ?? null });
}

export async function computeInvestmentMetrics(
  purchasePrice: number,
  annualRent: number,
  annualCharges: number,
  annualTax: number,
  annualLoanCost: number,
): Promise<InvestmentMetrics> {
  return invoke('compute_investment_metrics', { purchasePrice, annualRent, annualCharges, annualTax, annualLoanCost });
}
