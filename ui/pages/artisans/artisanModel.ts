// What the contractors page shows and sends, apart from how it draws it.
import type { Artisan, ArtisanForm } from '../../api';
import { formatDate } from '../../shell/format';
import { splitSpecialities, workCategories } from '../../shell/workCategories';

export const contractorDocumentTypes = [
  'attestation d’assurance',
  'Kbis',
  'RIB',
  'carte d’identité',
  'devis type',
  'autre',
] as const;

export function emptyArtisanForm(): ArtisanForm {
  return {
    id: null,
    nom: '',
    specialite: '',
    telephone: '',
    email: '',
    siret: '',
    assurance: '',
    rib: '',
    rating: null,
    rating_comment: '',
    notes: '',
  };
}

/** Contractors whose name or speciality text holds the search, in any case, in the list's order. */
export function searchArtisans(artisans: Artisan[], search: string): Artisan[] {
  const needle = search.toLowerCase();
  if (needle === '') return artisans;
  return artisans.filter((a) => a.nom.toLowerCase().includes(needle) || a.specialite.toLowerCase().includes(needle));
}

/** "0 artisans", "1 artisan", "3 artisans". */
export function artisanCountLabel(count: number): string {
  return `${count} artisan${count === 1 ? '' : 's'}`;
}

/** A rating drawn as five stars; any stored number is held to 0–5 whole stars. */
export function stars(rating: number | null | undefined): string {
  const full = typeof rating === 'number' && Number.isFinite(rating) ? Math.min(5, Math.max(0, Math.round(rating))) : 0;
  return '★'.repeat(full) + '☆'.repeat(5 - full);
}

/** Whether a contractor has a rating the cards show as stars. */
export function hasRating(rating: number | null | undefined): boolean {
  return typeof rating === 'number';
}

/**
 * The speciality text after a chip was clicked: the category leaves when it is there, else
 * it is added at the end; pieces that are no category stay; blanks and empty pieces go.
 */
export function toggleSpeciality(text: string, category: string): string {
  const pieces = splitSpecialities(text);
  const next = pieces.includes(category) ? pieces.filter((p) => p !== category) : [...pieces, category];
  return next.join(',');
}

/** Whether a chip is marked: its category is one of the specialities. */
export function hasSpeciality(text: string, category: string): boolean {
  return splitSpecialities(text).includes(category);
}

export { splitSpecialities, workCategories };

/** A day as DD/MM/YYYY, "—" when missing. */
export function formatDayDate(text: string | null | undefined): string {
  return formatDate(text);
}

/** A rating as the information panel writes it. */
export function ratingText(rating: number | null): string {
  return hasRating(rating) ? `${rating} / 5` : 'Non noté';
}
