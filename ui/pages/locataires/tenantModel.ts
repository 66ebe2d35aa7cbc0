// What the tenants page computes from its lists, apart from the display.

import type { Bail, Locataire, LocataireForm, Lot, PaymentHistory } from '../../api';

export { readDecimalText } from '../../shell/numberText';

export type BuildingFilter = 'all' | 'none' | string;

export type TenantTabId = 'infos' | 'bail' | 'paiements' | 'quittances' | 'documents' | 'historique';

/** The selected tenant's lease and months, each null until loaded. */
export interface TenantDetail {
  bail: Bail | null;
  history: PaymentHistory | null;
}

export const emptyForm = (): LocataireForm => ({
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
});

export function formOf(tenant: Locataire): LocataireForm {
  const {
    id,
    nom,
    adresse,
    codepostal,
    ville,
    logement,
    lot_id,
    email,
    telephone,
    loyer,
    charges,
    caf_fixe,
    encours_initial,
  } = tenant;
  return {
    id,
    nom,
    adresse,
    codepostal,
    ville,
    logement,
    lot_id,
    email,
    telephone,
    loyer,
    charges,
    caf_fixe,
    encours_initial,
  };
}

export const lotLabel = (lot: Pick<Lot, 'immeuble_nom' | 'reference_code'>): string =>
  `${lot.immeuble_nom} • ${lot.reference_code}`;

/** The label of a lot of the list, or "" when there is no lot or the list lacks it. */
export function labelOfLot(lots: Lot[], lotId: number | null | undefined): string {
  if (lotId == null) return '';
  const lot = lots.find((l) => l.id === lotId);
  return lot ? lotLabel(lot) : '';
}

/** The search (untrimmed, on name, address, town and e-mail) and the building filter together. */
export function visibleTenants(tenants: Locataire[], lots: Lot[], search: string, filter: BuildingFilter): Locataire[] {
  const needle = search.toLowerCase();
  const buildingOf = new Map(lots.map((l) => [l.id, String(l.immeuble_id)]));
  return tenants.filter((t) => {
    const text = [t.nom, t.adresse, t.ville, t.email].join(' ').toLowerCase();
    if (!text.includes(needle)) return false;
    if (filter === 'all') return true;
    if (filter === 'none') return t.lot_id == null;
    return t.lot_id != null && buildingOf.get(t.lot_id) === filter;
  });
}

/** One choice per building that has a lot, named from its first lot, sorted by name. */
export function buildingChoices(lots: Lot[]): { value: string; label: string }[] {
  const seen = new Map<string, string>();
  for (const lot of lots) {
    const id = String(lot.immeuble_id);
    if (!seen.has(id)) seen.set(id, lot.immeuble_nom);
  }
  return [...seen].map(([value, label]) => ({ value, label })).sort((a, b) => a.label.localeCompare(b.label));
}

/**
 * The lots a tenant may take: those no listed tenant holds (the edited tenant's own lot is not
 * held), plus the lot the form has chosen. A lot's status plays no part.
 */
export function freeLots(
  lots: Lot[],
  tenants: Locataire[],
  editedId: number | null,
  chosenLotId: number | null | undefined,
): Lot[] {
  const held = new Set(tenants.filter((t) => t.id !== editedId && t.lot_id != null).map((t) => t.lot_id));
  return lots.filter((l) => l.id === chosenLotId || !held.has(l.id));
}

/** Whether the form changes the saved tenant's rent or charges, which then apply from a month the form asks for. */
export function changesRent(
  tenant: Pick<Locataire, 'loyer' | 'charges'>,
  form: Pick<LocataireForm, 'loyer' | 'charges'>,
): boolean {
  return (
    Math.round(tenant.loyer * 100) !== Math.round(form.loyer * 100) ||
    Math.round(tenant.charges * 100) !== Math.round(form.charges * 100)
  );
}

/** On entering the edit mode, a `logement` that is not the lot's own label counts as typed. */
export function logementTouchedFor(tenant: Locataire, lots: Lot[]): boolean {
  return tenant.logement !== '' && tenant.logement !== labelOfLot(lots, tenant.lot_id);
}

/** The lease form's refusal, before sending, of month counts that are not whole numbers. */
export function leaseMonthsError(bail: Pick<Bail, 'duree_mois' | 'preavis_mois'>): string | null {
  if (bail.duree_mois != null && !Number.isInteger(bail.duree_mois))
    return 'La durée doit être un nombre entier de mois.';
  if (!Number.isInteger(bail.preavis_mois)) return 'Le préavis doit être un nombre entier de mois.';
  return null;
}

/** The lease as shown before `get_bail` answers. */
export const defaultBail = (locataireId: number): Bail => ({
  id: null,
  locataire_id: locataireId,
  type_bail: null,
  date_debut: null,
  date_fin: null,
  date_revision_anniversaire: null,
  indice_irl_reference: null,
  duree_mois: null,
  depot_garantie: 0,
  caution: null,
  revision_annuelle: false,
  preavis_mois: 3,
  garant_nom: null,
  garant_email: null,
  garant_telephone: null,
  notes: null,
});

/** The lease's start, else the first day of the first recorded month, else null. */
export function entryDate(detail: TenantDetail): string | null {
  if (detail.bail?.date_debut) return detail.bail.date_debut;
  const first = detail.history?.entries[0];
  return first ? `${first.mois}-01` : null;
}

/** The payment date of the latest month that has one. */
export function lastPaymentDate(history: PaymentHistory | null): string | null {
  const entries = history?.entries ?? [];
  for (let i = entries.length - 1; i >= 0; i -= 1) {
    const date = entries[i].paiement_date;
    if (date) return date;
  }
  return null;
}

/** The balance shown: the history's last month once loaded; the opening balance until then or without months. */
export function currentBalance(tenant: Locataire, history: PaymentHistory | null): number {
  return history && history.entries.length > 0 ? history.encours_final : tenant.encours_initial;
}

/** Address, postal code and town, the non-empty ones joined. */
export function fullAddress(tenant: Pick<Locataire, 'adresse' | 'codepostal' | 'ville'>): string {
  return [tenant.adresse, tenant.codepostal, tenant.ville].filter((p) => p !== '').join(', ');
}
