import { invoke } from './invoke';
import type { ContractorDocument, WorkDocument } from './documents';

export interface Artisan {
  id: number;
  nom: string;
  specialite: string;
  telephone: string;
  email: string;
  siret: string;
  assurance: string;
  rib: string;
  rating: number | null;
  rating_comment: string;
  notes: string;
}

export interface ArtisanForm extends Omit<Artisan, 'id'> {
  id: number | null;
}

export interface Travaux {
  id: number;
  immeuble_id: number | null;
  immeuble_nom: string | null;
  lot_id: number | null;
  lot_ref: string | null;
  artisan_id: number | null;
  artisan_nom: string | null;
  titre: string;
  description: string;
  categorie: string;
  date_debut: string | null;
  date_fin_prevue: string | null;
  date_fin_reelle: string | null;
  cout_prevu: number;
  cout_reel: number;
  priority: string;
  statut: string;
  budget_variance_amount: number;
  budget_variance_percent: number | null;
  is_overdue: boolean;
  notes: string;
}

export interface TravauxForm {
  id: number | null;
  immeuble_id: number | null;
  lot_id: number | null;
  artisan_id: number | null;
  titre: string;
  description: string;
  categorie: string;
  priority: string;
  statut: string;
  date_debut: string | null;
  date_fin_prevue: string | null;
  date_fin_reelle: string | null;
  cout_prevu: number;
  cout_reel: number;
  notes: string;
}

export interface TravauxStats {
  total: number;
  planifies: number;
  en_cours: number;
  termines: number;
  overdue: number;
  cout_prevu_total: number;
  cout_reel_total: number;
  depassement_global: number;
  taux_avancement: number;
}

export interface ContractorStats {
  contractor_id: number;
  contractor_name: string;
  total_jobs: number;
  completed_jobs: number;
  total_planned_cost: number;
  total_actual_cost: number;
  last_intervention_date: string | null;
  average_cost: number;
}

export interface ContractorIntervention {
  work_id: number;
  titre: string;
  date: string | null;
  statut: string;
  cout_prevu: number;
  cout_reel: number;
}

/** The contractor's record followed by its figures, documents and interventions. */
export interface ContractorDetails extends Artisan {
  stats: ContractorStats;
  documents_expired: number;
  documents_to_renew: number;
  documents: ContractorDocument[];
  interventions: ContractorIntervention[];
}

export interface WorkDetails {
  id: number;
  titre: string;
  description: string;
  categorie: string;
  priority: string;
  statut: string;
  is_overdue: boolean;
  cout_prevu: number;
  cout_reel: number;
  budget_variance_amount: number;
  budget_variance_percent: number | null;
  date_debut: string | null;
  date_fin_prevue: string | null;
  date_fin_reelle: string | null;
  planned_duration_days: number | null;
  delay_days: number | null;
  immeuble_id: number | null;
  immeuble_nom: string | null;
  lot_id: number | null;
  lot_ref: string | null;
  artisan_id: number | null;
  artisan_nom: string | null;
  artisan_rating: number | null;
  artisan_telephone: string | null;
  artisan_email: string | null;
  notes: string;
  documents_count: number;
  documents: WorkDocument[];
}

export async function listArtisans(): Promise<Artisan[]> {
  return invoke('list_artisans', {});
}

export async function saveArtisan(form: ArtisanForm): Promise<number> {
  return invoke('save_artisan', { form });
}

export async function deleteArtisan(id: number): Promise<null> {
  return invoke('delete_artisan', { id });
}

export async function listTravaux(
  immeubleId?: number | null,
  lotId?: number | null,
  statut?: string | null,
): Promise<Travaux[]> {
  return invoke('list_travaux', { immeubleId: immeubleId ?? null, lotId: lotId ?? null, statut: statut ?? null });
}

export async function saveTravaux(form: TravauxForm): Promise<number> {
  return invoke('save_travaux', { form });
}

export async function deleteTravaux(id: number): Promise<null> {
  return invoke('delete_travaux', { id });
}

export async function getTravauxStats(): Promise<TravauxStats> {
  return invoke('get_travaux_stats', {});
}

export async function getWorkDetails(workId: number): Promise<WorkDetails> {
  return invoke('get_work_details', { workId });
}

export async function getContractorDetails(contractorId: number): Promise<ContractorDetails> {
  return invoke('get_contractor_details', { contractorId });
}
