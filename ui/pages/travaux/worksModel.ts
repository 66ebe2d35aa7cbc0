// What the works page shows and sends, apart from how it draws it.
import type { Artisan, Travaux, TravauxForm, WorkDetails } from '../../api';
import { formatDate } from '../../shell/format';
import { splitSpecialities } from '../../shell/workCategories';

interface CodeOption {
  code: string;
  label: string;
  badge: string;
}

export const travauxStatusOptions: CodeOption[] = [
  { code: 'planifie', label: 'Planifié', badge: 'bg-amber-100 text-amber-700' },
  { code: 'en_cours', label: 'En cours', badge: 'bg-blue-100 text-blue-700' },
  { code: 'termine', label: 'Terminé', badge: 'bg-green-100 text-green-700' },
];

export const travauxPriorityOptions: CodeOption[] = [
  { code: 'low', label: 'Faible', badge: 'bg-gray-100 text-gray-700' },
  { code: 'normal', label: 'Normale', badge: 'bg-blue-100 text-blue-700' },
  { code: 'high', label: 'Haute', badge: 'bg-orange-100 text-orange-700' },
  { code: 'urgent', label: 'Urgente', badge: 'bg-red-100 text-red-700' },
];

/** The status's option, none for a code outside the table (shown raw). */
export function statusOption(code: string): CodeOption | undefined {
  return travauxStatusOptions.find((o) => o.code === code);
}

/** The priority's option; a code outside the table shows as "normal". */
export function priorityOption(code: string): CodeOption {
  return travauxPriorityOptions.find((o) => o.code === code) ?? travauxPriorityOptions[1];
}

export const workDocumentTypes = [
  'devis',
  'facture',
  'photo avant',
  'photo après',
  'attestation assurance',
  'autre',
] as const;

export function emptyTravauxForm(immeubleId: number | null = null): TravauxForm {
  return {
    id: null,
    immeuble_id: immeubleId,
    lot_id: null,
    artisan_id: null,
    titre: '',
    description: '',
    categorie: '',
    priority: 'normal',
    statut: 'planifie',
    date_debut: null,
    date_fin_prevue: null,
    date_fin_reelle: null,
    cout_prevu: 0,
    cout_reel: 0,
    notes: '',
  };
}

/** The fifteen form keys of a listed work or of a work's details. */
export function formFromWork(work: Travaux | WorkDetails): TravauxForm {
  return {
    id: work.id,
    immeuble_id: work.immeuble_id,
    lot_id: work.lot_id,
    artisan_id: work.artisan_id,
    titre: work.titre,
    description: work.description,
    categorie: work.categorie,
    priority: work.priority,
    statut: work.statut,
    date_debut: work.date_debut,
    date_fin_prevue: work.date_fin_prevue,
    date_fin_reelle: work.date_fin_reelle,
    cout_prevu: work.cout_prevu,
    cout_reel: work.cout_reel,
    notes: work.notes,
  };
}

/** What the editor sends: an actual cost left at 0 takes the planned cost. */
export function formToSend(form: TravauxForm): TravauxForm {
  return form.cout_reel === 0 && form.cout_prevu > 0 ? { ...form, cout_reel: form.cout_prevu } : { ...form };
}

/** Works whose title, description, contractor or building holds the text, in any case. */
export function searchWorks(works: Travaux[], search: string): Travaux[] {
  const needle = search.toLowerCase();
  if (needle === '') return works;
  return works.filter((w) =>
    [w.titre, w.description, w.artisan_nom ?? '', w.immeuble_nom ?? ''].some((text) =>
      text.toLowerCase().includes(needle),
    ),
  );
}

export interface ContractorChoice {
  artisans: Artisan[];
  /** True when the category narrowed the list. */
  narrowed: boolean;
}

/** The contractors offered for a category: those with that speciality, else all. */
export function contractorsForCategory(artisans: Artisan[], categorie: string): ContractorChoice {
  if (categorie === '') return { artisans, narrowed: false };
  const matching = artisans.filter((a) => splitSpecialities(a.specialite).includes(categorie));
  return matching.length > 0 ? { artisans: matching, narrowed: true } : { artisans, narrowed: false };
}

/** "✓ 1 artisan pour "Plomberie" —", the line over "voir tous". */
export function narrowedLine(count: number, categorie: string): string {
  return `✓ ${count} artisan${count > 1 ? 's' : ''} pour "${categorie}" —`;
}

/** A contractor as the editor lists it: its name and, when it has one, its speciality text. */
export function contractorLabel(a: Artisan): string {
  return a.specialite ? `${a.nom} (${a.specialite})` : a.nom;
}

/** A variance percentage: "+25.0 %", "-20.0 %", "n/a" when there is none. */
export function formatVariancePercent(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return 'n/a';
  return `${value > 0 ? '+' : ''}${value.toFixed(1)} %`;
}

/** A work's date as day/month/year, "—" when there is none. */
export function formatWorkDate(text: string | null | undefined): string {
  return formatDate(text);
}

/** The colour of a signed amount: red above 0, green below, grey at 0. */
export function signedTone(value: number): string {
  if (value > 0) return 'text-red-600';
  if (value < 0) return 'text-green-600';
  return 'text-gray-500';
}

/** An upload time ("2024-05-01 10:20:30", UTC) in the web view's French date and time form. */
export function formatUploadTime(text: string): string {
  if (text === '') return '—';
  const when = new Date(text.replace(' ', 'T'));
  return Number.isNaN(when.getTime()) ? text : when.toLocaleString('fr-FR');
}
