import { describe, expect, it } from 'vitest';
import {
  filterGroups,
  groupOfPage,
  isGroupOpen,
  menuKeyTarget,
  onlyOpen,
  pageTitle,
  readSidebarState,
  sidebarGroups,
  toggleGroup,
  writeSidebarState,
  type KeyValueStore,
} from '../shell/sidebarModel';

function memoryStore(values: Record<string, string> = {}): KeyValueStore & { values: Record<string, string> } {
  return {
    values,
    getItem: (key) => (key in values ? values[key] : null),
    setItem: (key, value) => {
      values[key] = value;
    },
  };
}

const ids = (groups: ReturnType<typeof filterGroups>) => groups.map((g) => [g.id, g.items.map((i) => i.id)]);

describe('sidebar storage', () => {
  it.each([
    ['nothing stored', {}, { gestion: true, pilotage: false, admin: false }, false, 'gestion'],
    [
      'valid values',
      { sidebarSections: '{"admin":true}', sidebarCompact: 'true', sidebarCompactSection: 'pilotage' },
      { admin: true },
      true,
      'pilotage',
    ],
    [
      'invalid JSON',
      { sidebarSections: '{admin', sidebarCompact: 'yes' },
      { gestion: true, pilotage: false, admin: false },
      false,
      'gestion',
    ],
    [
      'empty texts',
      { sidebarSections: '', sidebarCompact: '', sidebarCompactSection: '' },
      { gestion: true, pilotage: false, admin: false },
      false,
      'gestion',
    ],
  ])('reads %s', (_name, values, openGroups, compact, compactGroup) => {
    expect(readSidebarState(memoryStore(values as Record<string, string>))).toEqual({
      openGroups,
      compact,
      compactGroup,
    });
  });

  it('falls back to the defaults when the storage itself refuses', () => {
    const refusing: KeyValueStore = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    };
    expect(readSidebarState(refusing).compact).toBe(false);
    expect(() => writeSidebarState(refusing, readSidebarState(null))).not.toThrow();
  });

  it('writes the open map and the flag as JSON and the compact group as plain text', () => {
    const store = memoryStore();
    writeSidebarState(store, { openGroups: onlyOpen('pilotage'), compact: true, compactGroup: 'pilotage' });
    expect(store.values).toEqual({
      sidebarSections: '{"gestion":false,"pilotage":true,"admin":false}',
      sidebarCompact: 'true',
      sidebarCompactSection: 'pilotage',
    });
  });
});

describe('sidebar filter', () => {
  it.each([
    ['irl', [['pilotage', ['revisionirl']]]],
    ['revision', [['pilotage', ['revisionirl']]]],
    ['lot', [['gestion', ['lots']]]],
    [
      'DOCUMENTS',
      [
        ['gestion', ['ged']],
        ['pilotage', ['contrats']],
      ],
    ],
    ['zzz', []],
  ])('"%s" keeps the matching items in their groups', (filter, expected) => {
    expect(ids(filterGroups(sidebarGroups, filter))).toEqual(expected);
  });

  it('lists everything for blanks only, but searches blanks as typed otherwise', () => {
    expect(filterGroups(sidebarGroups, '   ')).toBe(sidebarGroups);
    expect(ids(filterGroups(sidebarGroups, ' des '))).toEqual([
      ['gestion', ['loyers']],
      ['pilotage', ['revisionirl']],
    ]);
  });
});

describe('sidebar groups', () => {
  it('opens every group shown while a filter is typed, and only the chosen ones otherwise', () => {
    const open = onlyOpen('gestion');
    expect(isGroupOpen(open, 'pilotage', 'irl')).toBe(true);
    expect(isGroupOpen(open, 'pilotage', '  ')).toBe(false);
    expect(isGroupOpen(open, 'pilotage', '')).toBe(false);
    expect(isGroupOpen(open, 'gestion', '')).toBe(true);
  });

  it('gives each group a compact caption of at most eight letters', () => {
    for (const group of sidebarGroups) expect(group.shortLabel.length, group.id).toBeLessThanOrEqual(8);
  });

  it('opens a closed group alone and closes an open one alone', () => {
    const start = onlyOpen('gestion');
    const closed = toggleGroup(start, 'gestion');
    expect(closed).toEqual({ gestion: false, pilotage: false, admin: false });
    expect(toggleGroup(closed, 'pilotage')).toEqual({ gestion: false, pilotage: true, admin: false });
    expect(toggleGroup({ gestion: true, pilotage: true, admin: false }, 'pilotage')).toEqual({
      gestion: true,
      pilotage: false,
      admin: false,
    });
  });

  it('finds the group of a page, none for an unknown id', () => {
    expect(groupOfPage('charges')).toBe('pilotage');
    expect(groupOfPage('configuration')).toBe('admin');
    expect(groupOfPage('nowhere')).toBeNull();
  });

  it('titles pages by their labels, documents apart, unknown ids empty', () => {
    expect(pageTitle('ged')).toBe('Documents');
    expect(pageTitle('dashboard')).toBe('Tableau de bord');
    expect(pageTitle('constructor')).toBe('');
    expect(sidebarGroups.flatMap((g) => g.items)).toHaveLength(24);
  });
});

describe('menu keys', () => {
  it.each([
    ['ArrowDown', 4, 5, 0],
    ['ArrowDown', -1, 5, 0],
    ['ArrowUp', 0, 5, 4],
    ['ArrowUp', -1, 5, 4],
    ['ArrowUp', 3, 5, 2],
    ['Home', 3, 5, 0],
    ['End', 1, 5, 4],
    ['Tab', 1, 5, null],
    ['ArrowDown', -1, 0, null],
  ])('%s from %i among %i goes to %s', (key, current, count, expected) => {
    expect(menuKeyTarget(key as string, current as number, count as number)).toBe(expected);
  });
});
