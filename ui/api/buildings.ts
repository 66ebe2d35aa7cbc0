import { invoke } from './invoke';

export interface Bailleur {
  id: number;
  nom: string;
  societe: string;
  adresse: string;
  codepostal: string;
  ville: string;
  siret: string;
  email: string;
  telephone: string;
  signature_path: string;
}

export interface Immeuble {
  id: number;
  nom: string;
  adresse: string;
  commentaire: string;
  valeur_acquisition: number;
  date_achat: string | null;
  taxe_fonciere_annuelle: number;
  assurance_pno_annuelle: number;
  charges_non_recuperables_annuelles: number;
  mensualite_emprunt: number;
  date_fin_pret: string | null;
  apport_initial: number;
}

export interface ImmeubleForm extends Omit<Immeuble, 'id'> {
  id?: number | null;
}

export interface Lot {
  id: number;
  immeuble_id: number;
  immeuble_nom: string;
  reference_code: string;
  type_lot: string;
  surface: number;
  pieces: number;
  dpe: string;
  loyer_cible: number;
  charges: number;
  statut: string;
  commentaire: string;
}

export interface LotForm {
  id?: number | null;
  immeuble_id: number;
  reference_code: string;
  type_lot: string;
  surface: number;
  pieces: number;
  dpe: string;
  loyer_cible: number;
  charges: number;
  statut: string;
  commentaire: string;
}

export interface BuildingStats {
  total_lots: number;
  occupied_lots: number;
  monthly_income: number;
  total_arrears: number;
  occupancy_rate: number;
  gross_yield: number;
}

export interface BuildingFinancialStats {
  revenue_monthly: number;
  revenue_yearly: number;
  owner_charges_yearly: number;
  owner_charges_monthly: number;
  loan_payment_monthly: number;
  loan_payment_yearly: number;
  cashflow_monthly_before_tax: number;
  cashflow_yearly_before_tax: number;
  gross_yield_percent: number;
  net_yield_before_tax_percent: number;
  equity_yield_percent: number;
  loan_end_date: string | null;
  loan_remaining_label: string | null;
}

export interface BuildingAdjustedKpis {
  travaux_annee_en_cours: number;
  cashflow_mensuel_ajuste: number;
  cashflow_annuel_ajuste: number;
  rendement_net_ajuste_percent: number;
}

export interface LotOccupancy {
  lot_id: number;
  tenant_id: number | null;
  tenant_name: string | null;
  entry_date: string | null;
  security_deposit: number;
  last_payment_date: string | null;
  current_arrears: number;
  last_rental_date: string | null;
}

export async function getBailleur(): Promise<Bailleur> {
  return invoke('get_bailleur', {});
}

export async function saveBailleur(bailleur: Bailleur): Promise<null> {
  return invoke('save_bailleur', { bailleur });
}

export async function listImmeubles(): Promise<Immeuble[]> {
  return invoke('list_immeubles', {});
}

export async function createImmeuble(form: ImmeubleForm): Promise<number> {
  return invoke('create_immeuble', { form });
}

export async function updateImmeuble(form: ImmeubleForm): Promise<null> {
  return invoke('update_immeuble', { form });
}

export async function deleteImmeuble(id: number): Promise<null> {
  return invoke('delete_immeuble', { id });
}

export async function getBuildingStats(buildingId: number): Promise<BuildingStats> {
  return invoke('get_building_stats', { buildingId });
}

export async function getBuildingFinancialStats(buildingId: number): Promise<BuildingFinancialStats> {
  return invoke('get_building_financial_stats', { buildingId });
}

export async function getBuildingAdjustedKpis(buildingId: number): Promise<BuildingAdjustedKpis> {
  return invoke('get_building_adjusted_kpis', { buildingId });
}

export async function listLots(immeubleId?: number | null): Promise<Lot[]> {
  return invoke('list_lots', { immeubleId: immeubleId ?? null });
}

export async function createLot(form: LotForm): Promise<number> {
  return invoke('create_lot', { form });
}

export async function updateLot(form: LotForm): Promise<null> {
  return invoke('update_lot', { form });
}

export async function deleteLot(id: number): Promise<null> {
  return invoke('delete_lot', { id });
}

export async function getLotOccupancy(lotId: number): Promise<LotOccupancy> {
  return invoke('get_lot_occupancy', { lotId });
}
