import { describe, expect, it } from 'vitest';
import { filterPalette, paletteEntries, paletteKeyAction } from '../shell/paletteModel';

const pages = (query: string) => filterPalette(paletteEntries, query).map((e) => e.page);

describe('palette filter', () => {
  it('offers 23 pages, the audit journal not among them', () => {
    expect(paletteEntries).toHaveLength(23);
    expect(pages('')).not.toContain('audit');
  });

  it.each([
    ['gestion', ['locataires', 'immeubles', 'lots', 'loyers', 'quittances', 'travaux', 'artisans', 'ged', 'bailleurs']],
    ['general', ['dashboard']],
    ['audit', []],
    ['IMPAYÉS', ['impayes']],
    ['s pilotage', ['revisionirl', 'impayes', 'charges', 'contrats']],
  ])('"%s" lists %j', (query, expected) => {
    expect(pages(query)).toEqual(expected);
  });

  it('lists every entry in table order for blanks only', () => {
    expect(pages('  ')).toEqual(paletteEntries.map((e) => e.page));
  });
});

describe('palette keys', () => {
  const listed = filterPalette(paletteEntries, 'gestion');

  it.each([
    ['ArrowDown', 0, { kind: 'select', index: 1 }],
    ['ArrowDown', 8, { kind: 'select', index: 0 }],
    ['ArrowUp', 0, { kind: 'select', index: 8 }],
    ['Escape', 3, { kind: 'close' }],
    ['Enter', 2, { kind: 'choose', page: 'lots' }],
    ['a', 2, { kind: 'ignore' }],
  ])('%s with entry %i selected', (key, selected, action) => {
    expect(paletteKeyAction(key, selected, listed)).toEqual(action);
  });

  it('does nothing on Enter with an empty list, and the arrows stay on the one place', () => {
    expect(paletteKeyAction('Enter', 0, [])).toEqual({ kind: 'ignore' });
    expect(paletteKeyAction('ArrowDown', 0, [])).toEqual({ kind: 'select', index: 0 });
    expect(paletteKeyAction('ArrowUp', 0, [])).toEqual({ kind: 'select', index: 0 });
  });
});
