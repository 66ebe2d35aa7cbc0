import type { GedDocument } from '../../api';

/** The scope filter: empty lists both kinds. */
export const GED_SCOPES = [
  { value: '', label: 'Tous (chantiers + artisans)' },
  { value: 'travaux', label: 'Chantiers uniquement' },
  { value: 'artisan', label: 'Artisans uniquement' },
] as const;

/** The type filter's choices, shown as they are. */
export const GED_DOCUMENT_TYPES = [
  'devis',
  'facture',
  'bon_de_commande',
  'rapport',
  'contrat',
  'assurance',
  'kbis',
  'photo',
  'autre',
] as const;

/** How long a focused row stays highlighted. */
export const HIGHLIGHT_MS = 2200;

/**
 * The documents whose entity, file name or type holds the search text (as typed, blanks kept,
 * any case); every document when the text is blank.
 */
export function searchGedDocuments(documents: GedDocument[], search: string): GedDocument[] {
  if (search.trim() === '') return documents;
  const needle = search.toLowerCase();
  return documents.filter((d) =>
    [d.owner_label, d.original_filename, d.document_type].some((text) => text.toLowerCase().includes(needle)),
  );
}

/** "0 documents", "1 document", "2 documents". */
export function documentCountText(count: number): string {
  return `${count} document${count === 1 ? '' : 's'}`;
}

export type Tone = 'red' | 'amber' | 'green';

/** The badge after an expiry date; none without a date. */
export function expiryBadge(document: GedDocument): { label: string; tone: Tone } | null {
  if (!document.expiration_date) return null;
  if (document.is_expired) return { label: 'Expiré', tone: 'red' };
  if (document.expires_soon) return { label: '≤ 30 j', tone: 'amber' };
  return { label: 'OK', tone: 'green' };
}

/** A row's tint: the highlight first, then red once expired, amber when it expires soon. */
export function gedRowTint(document: GedDocument, highlighted: boolean): string {
  if (highlighted) return 'bg-blue-50 ring-2 ring-inset ring-blue-400';
  if (document.is_expired) return 'bg-red-50';
  if (document.expires_soon) return 'bg-amber-50';
  return '';
}

/** The scope chip: "Chantier" for a work's document, "Artisan" for a contractor's. */
export function scopeChip(scope: string): { label: string; tone: string } {
  return scope === 'travaux'
    ? { label: 'Chantier', tone: 'bg-indigo-100 text-indigo-700' }
    : { label: 'Artisan', tone: 'bg-purple-100 text-purple-700' };
}
