// The command palette's entries, filter and keys, kept apart from its drawing.

export interface PaletteEntry {
  page: string;
  label: string;
  section: string;
}

export const paletteEntries: PaletteEntry[] = [
  { page: 'dashboard', label: 'Tableau de bord', section: 'General' },
  { page: 'locataires', label: 'Locataires', section: 'Gestion' },
  { page: 'immeubles', label: 'Immeubles', section: 'Gestion' },
  { page: 'lots', label: 'Lots', section: 'Gestion' },
  { page: 'loyers', label: 'Saisie des loyers', section: 'Gestion' },
  { page: 'quittances', label: 'Quittances', section: 'Gestion' },
  { page: 'travaux', label: 'Travaux', section: 'Gestion' },
  { page: 'artisans', label: 'Artisans', section: 'Gestion' },
  { page: 'ged', label: 'Documents', section: 'Gestion' },
  { page: 'revisionirl', label: 'Révision des loyers', section: 'Pilotage' },
  { page: 'impayes', label: 'Impayés', section: 'Pilotage' },
  { page: 'banque', label: 'Import bancaire', section: 'Pilotage' },
  { page: 'calendrier', label: 'Calendrier', section: 'Pilotage' },
  { page: 'charges', label: 'Charges', section: 'Pilotage' },
  { page: 'contrats', label: 'Documents et échéances', section: 'Pilotage' },
  { page: 'tresorerie', label: 'Trésorerie', section: 'Pilotage' },
  { page: 'simulation', label: "Simulateur d'investissement", section: 'Pilotage' },
  { page: 'bailleurs', label: 'Gestion multi-structures', section: 'Administration' },
  { page: 'corbeille', label: 'Corbeille', section: 'Administration' },
  { page: 'onboarding', label: 'Onboarding', section: 'Administration' },
  { page: 'misesajour', label: 'Mises à jour automatiques', section: 'Administration' },
  { page: 'demo', label: 'Base de démonstration', section: 'Administration' },
  { page: 'configuration', label: 'Configuration', section: 'Administration' },
];

export function filterPalette(entries: PaletteEntry[], query: string): PaletteEntry[] {
  if (query.trim() === '') return entries;
  const needle = query.toLowerCase();
  return entries.filter((entry) => `${entry.label} ${entry.section}`.toLowerCase().includes(needle));
}

export type PaletteAction =
  { kind: 'close' } | { kind: 'select'; index: number } | { kind: 'choose'; page: string } | { kind: 'ignore' };

/** What a key press does while the palette is open, given the listed entries and the selection. */
export function paletteKeyAction(key: string, selected: number, listed: PaletteEntry[]): PaletteAction {
  const count = Math.max(listed.length, 1);
  switch (key) {
    case 'Escape':
      return { kind: 'close' };
    case 'ArrowDown':
      return { kind: 'select', index: (selected + 1) % count };
    case 'ArrowUp':
      return { kind: 'select', index: (selected - 1 + count) % count };
    case 'Enter': {
      const entry = listed[selected];
      return entry ? { kind: 'choose', page: entry.page } : { kind: 'ignore' };
    }
    default:
      return { kind: 'ignore' };
  }
}
