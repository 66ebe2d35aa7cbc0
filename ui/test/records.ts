// Stored records for the unit tests: every field empty or zero, the case sets what it checks.
import type { Locataire, Lot } from '../api';

export const tenantRecord = (fields: Partial<Locataire> = {}): Locataire => ({
  id: 1,
  nom: '',
  adresse: '',
  codepostal: '',
  ville: '',
  logement: '',
  lot_id: null,
  email: '',
  telephone: '',
  loyer: 0,
  charges: 0,
  caf_fixe: null,
  encours_initial: 0,
  bailleur_id: null,
  ...fields,
});

export const lotRecord = (fields: Partial<Lot> = {}): Lot => ({
  id: 1,
  immeuble_id: 1,
  immeuble_nom: '',
  reference_code: '',
  type_lot: '',
  surface: 0,
  pieces: 0,
  dpe: '',
  loyer_cible: 0,
  charges: 0,
  statut: 'vacant',
  commentaire: '',
  ...fields,
});
