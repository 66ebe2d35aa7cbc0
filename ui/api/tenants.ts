import { invoke } from './invoke';

export interface Locataire {
  id: number;
  nom: string;
  adresse: string;
  codepostal: string;
  ville: string;
  logement: string;
  lot_id: number | null;
  email: string;
  telephone: string;
  loyer: number;
  charges: number;
  caf_fixe: number | null;
  encours_initial: number;
  bailleur_id: number | null;
}

export interface LocataireForm {
  id?: number | null;
  nom: string;
  adresse: string;
  codepostal: string;
  ville: string;
  logement: string;
  lot_id?: number | null;
  email: string;
  telephone: string;
  loyer: number;
  charges: number;
  caf_fixe: number | null;
  encours_initial: number;
}

export interface Bail {
  id: number | null;
  locataire_id: number;
  type_bail: string | null;
  date_debut: string | null;
  date_fin: string | null;
  date_revision_anniversaire: string | null;
  indice_irl_reference: string | null;
  duree_mois: number | null;
  depot_garantie: number;
  caution: string | null;
  revision_annuelle: boolean;
  preavis_mois: number;
  garant_nom: string | null;
  garant_email: string | null;
  garant_telephone: string | null;
  notes: string | null;
}

export interface BailOption {
  bail_id: number;
  locataire_id: number;
  locataire_nom: string;
  lot_label: string;
  date_debut: string | null;
  date_fin: string | null;
}

export interface YamlImportResult {
  locataire_nom: string;
  loyers_importes: number;
  message: string;
}

export async function listLocataires(): Promise<Locataire[]> {
  return invoke('list_locataires', {});
}

export async function createLocataire(form: LocataireForm): Promise<number> {
  return invoke('create_locataire', { form });
}

/**
 * A change of rent or charges applies to the stored months from `depuisMois`
 * ("YYYY-MM") on; null applies it from the current month.
 */
export async function updateLocataire(form: LocataireForm, depuisMois: string | null = null): Promise<null> {
  return invoke('update_locataire', { form, depuisMois });
}

export async function deleteLocataire(id: number): Promise<null> {
  return invoke('delete_locataire', { id });
}

export async function importYamlLocataire(yamlContent: string): Promise<YamlImportResult> {
  return invoke('import_yaml_locataire', { yamlContent });
}

export async function listBailOptions(): Promise<BailOption[]> {
  return invoke('list_bail_options', {});
}

export async function getBail(locataireId: number): Promise<Bail> {
  return invoke('get_bail', { locataireId });
}

export async function saveBail(bail: Bail): Promise<null> {
  return invoke('save_bail', { bail });
}
