import type { BailOption, ContractDocument, Immeuble, Locataire, Lot } from '../../api';

export const ENTITY_TYPES = [
  { value: 'bail', label: 'Bail' },
  { value: 'locataire', label: 'Locataire' },
  { value: 'lot', label: 'Lot' },
  { value: 'immeuble', label: 'Immeuble' },
] as const;

export const HORIZONS = [30, 60, 90, 180] as const;

export interface EntityLists {
  leases: BailOption[];
  tenants: Locataire[];
  lots: Lot[];
  buildings: Immeuble[];
}

export interface EntityChoice {
  id: number;
  label: string;
}

const withDetail = (label: string, detail: string | null | undefined) => (detail ? `${label} - ${detail}` : label);

function leaseLabel(lease: BailOption): string {
  const dates = [lease.date_debut, lease.date_fin].filter((d): d is string => !!d);
  const label = withDetail(lease.locataire_nom, lease.lot_label);
  return dates.length > 0 ? `${label} (${dates.join(' -> ')})` : label;
}

/** The entities of a type that a document can be attached to, in their list's order. */
export function entityChoices(type: string, lists: EntityLists): EntityChoice[] {
  switch (type) {
    case 'bail':
      return lists.leases.map((l) => ({ id: l.bail_id, label: leaseLabel(l) }));
    case 'locataire':
      return lists.tenants.map((t) => ({ id: t.id, label: withDetail(t.nom, t.logement) }));
    case 'lot':
      return lists.lots.map((l) => ({ id: l.id, label: `${l.immeuble_nom} - ${l.reference_code || `Lot #${l.id}`}` }));
    case 'immeuble':
      return lists.buildings.map((b) => ({ id: b.id, label: withDetail(b.nom, b.adresse) }));
    default:
      return [];
  }
}

/** The chosen id when it is still a choice, else the first choice, 0 when there is none. */
export function keptEntityId(current: number, choices: EntityChoice[]): number {
  if (choices.length === 0) return 0;
  return choices.some((c) => c.id === current) ? current : choices[0].id;
}

/** The title of a document added without one: "contrat bail 12". */
export function defaultTitle(docType: string, entityType: string, entityId: number): string {
  return `${docType} ${entityType} ${entityId}`;
}

export function entityTypeLabel(type: string): string {
  return ENTITY_TYPES.find((t) => t.value === type)?.label ?? type;
}

/** The register's documents of the chosen type ("all": every one) holding the search text. */
export function filterRegister(
  documents: ContractDocument[],
  entityFilter: string,
  search: string,
): ContractDocument[] {
  const needle = search.trim().toLowerCase();
  return documents.filter((d) => {
    if (entityFilter !== 'all' && d.entity_type !== entityFilter) return false;
    if (!needle) return true;
    return [d.title, d.doc_type, d.entity_type, String(d.entity_id)].join(' ').toLowerCase().includes(needle);
  });
}

/** How far an alert's expiry is. */
export function relativeExpiryText(daysRemaining: number): string {
  if (daysRemaining < 0) return `Expiré depuis ${Math.abs(daysRemaining)} jour(s)`;
  if (daysRemaining === 0) return "Expire aujourd'hui";
  return `Expire dans ${daysRemaining} jour(s)`;
}

/** A date of this page: read as a local day, shown as 05/03/2025; "-" without one. */
export function contractDateText(text: string | null | undefined): string {
  if (!text) return '-';
  const day = new Date(`${text}T00:00:00`);
  return Number.isNaN(day.getTime()) ? text : day.toLocaleDateString('fr-FR');
}
