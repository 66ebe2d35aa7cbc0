// What the sidebar shows and remembers, kept apart from its drawing.

export type GroupId = 'gestion' | 'pilotage' | 'admin';

export interface SidebarItem {
  id: string;
  label: string;
  icon: string;
}

export interface SidebarGroup {
  id: GroupId;
  label: string;
  /** The caption over the compact column's items, short enough for its width. */
  shortLabel: string;
  icon: string;
  items: SidebarItem[];
}

export const sidebarGroups: SidebarGroup[] = [
  {
    id: 'gestion',
    label: 'Gestion locative',
    shortLabel: 'Gestion',
    icon: '🏢',
    items: [
      { id: 'dashboard', label: 'Tableau de bord', icon: '📊' },
      { id: 'locataires', label: 'Locataires', icon: '👥' },
      { id: 'immeubles', label: 'Immeubles', icon: '🏢' },
      { id: 'lots', label: 'Lots', icon: '🏠' },
      { id: 'loyers', label: 'Saisie des loyers', icon: '💶' },
      { id: 'quittances', label: 'Quittances', icon: '🧾' },
      { id: 'travaux', label: 'Travaux', icon: '🔨' },
      { id: 'artisans', label: 'Artisans', icon: '🔧' },
      { id: 'ged', label: 'Documents chantiers & artisans', icon: '🗂️' },
    ],
  },
  {
    id: 'pilotage',
    label: 'Pilotage financier',
    shortLabel: 'Pilotage',
    icon: '📈',
    items: [
      { id: 'revisionirl', label: 'Révision des loyers', icon: '📈' },
      { id: 'impayes', label: 'Impayés', icon: '🚨' },
      { id: 'charges', label: 'Charges', icon: '🧮' },
      { id: 'calendrier', label: 'Calendrier', icon: '🗓️' },
      { id: 'contrats', label: 'Documents et échéances', icon: '📑' },
      { id: 'banque', label: 'Import bancaire', icon: '🏦' },
      { id: 'tresorerie', label: 'Trésorerie', icon: '📉' },
      { id: 'simulation', label: "Simulateur d'investissement", icon: '🏗️' },
    ],
  },
  {
    id: 'admin',
    label: 'Administration',
    shortLabel: 'Admin',
    icon: '⚙️',
    items: [
      { id: 'bailleurs', label: 'Gestion multi-structures', icon: '🧩' },
      { id: 'corbeille', label: 'Corbeille', icon: '🗑️' },
      { id: 'audit', label: "Journal d'audit", icon: '📋' },
      { id: 'onboarding', label: 'Onboarding', icon: '🧭' },
      { id: 'misesajour', label: 'Mises à jour automatiques', icon: '⬆️' },
      { id: 'demo', label: 'Base de démonstration', icon: '🧪' },
      { id: 'configuration', label: 'Configuration', icon: '⚙️' },
    ],
  },
];

/** Header titles: the sidebar labels, except the documents page. */
export const pageTitles: Record<string, string> = Object.fromEntries(
  sidebarGroups.flatMap((group) => group.items.map((item) => [item.id, item.id === 'ged' ? 'Documents' : item.label])),
);

export function pageTitle(page: string): string {
  return Object.hasOwn(pageTitles, page) ? pageTitles[page] : '';
}

export type OpenGroups = Record<string, boolean>;

export const DEFAULT_OPEN_GROUPS: OpenGroups = { gestion: true, pilotage: false, admin: false };

export const STORAGE_KEYS = {
  sections: 'sidebarSections',
  compact: 'sidebarCompact',
  compactSection: 'sidebarCompactSection',
} as const;

export interface SidebarState {
  openGroups: OpenGroups;
  compact: boolean;
  compactGroup: string;
}

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function parseJson(text: string | null): { ok: true; value: unknown } | { ok: false } {
  if (text === null || text === '') return { ok: false };
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

/** The stored state, with the defaults for what is missing or unreadable. */
export function readSidebarState(store: KeyValueStore | null): SidebarState {
  const state: SidebarState = { openGroups: { ...DEFAULT_OPEN_GROUPS }, compact: false, compactGroup: 'gestion' };
  if (!store) return state;
  const read = (key: string): string | null => {
    try {
      return store.getItem(key);
    } catch {
      return null;
    }
  };
  const sections = parseJson(read(STORAGE_KEYS.sections));
  if (sections.ok) state.openGroups = sections.value as OpenGroups;
  const compact = parseJson(read(STORAGE_KEYS.compact));
  if (compact.ok) state.compact = compact.value as boolean;
  const compactSection = read(STORAGE_KEYS.compactSection);
  if (compactSection) state.compactGroup = compactSection;
  return state;
}

export function writeSidebarState(store: KeyValueStore | null, state: SidebarState): void {
  if (!store) return;
  try {
    store.setItem(STORAGE_KEYS.sections, JSON.stringify(state.openGroups));
    store.setItem(STORAGE_KEYS.compact, JSON.stringify(state.compact));
    store.setItem(STORAGE_KEYS.compactSection, state.compactGroup);
  } catch {
    // A full or refused storage only loses the preference.
  }
}

export function groupOfPage(page: string): GroupId | null {
  return sidebarGroups.find((group) => group.items.some((item) => item.id === page))?.id ?? null;
}

/** Only the given group open. */
export function onlyOpen(groupId: string): OpenGroups {
  return Object.fromEntries(sidebarGroups.map((group) => [group.id, group.id === groupId]));
}

/** A click on a group header: an open group closes alone; a closed one opens alone. */
export function toggleGroup(open: OpenGroups, groupId: string): OpenGroups {
  if (open[groupId]) return { ...open, [groupId]: false };
  return onlyOpen(groupId);
}

/** Items whose label or id holds the filter, in their groups; empty groups dropped. */
export function filterGroups(groups: SidebarGroup[], filter: string): SidebarGroup[] {
  if (filter.trim() === '') return groups;
  const needle = filter.toLowerCase();
  return groups
    .map((group) => ({
      ...group,
      items: group.items.filter(
        (item) => item.label.toLowerCase().includes(needle) || item.id.toLowerCase().includes(needle),
      ),
    }))
    .filter((group) => group.items.length > 0);
}

/** A group is open when the user opened it, and while a filter is typed (it then holds a match). */
export function isGroupOpen(open: OpenGroups, groupId: string, filter: string): boolean {
  return filter.trim() !== '' || Boolean(open[groupId]);
}

export function compactGroupOrFirst(groupId: string): SidebarGroup {
  return sidebarGroups.find((group) => group.id === groupId) ?? sidebarGroups[0];
}

/**
 * The position the arrow keys move the focus to among `count` items, or null
 * for a key that does not move it. `current` is -1 when no item has the focus.
 */
export function menuKeyTarget(key: string, current: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return (current + 1) % count;
    case 'ArrowUp':
      return current < 0 ? count - 1 : (current - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}
