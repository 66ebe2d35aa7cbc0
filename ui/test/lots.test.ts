import { describe, expect, it } from 'vitest';
import type { Lot } from '../api';
import {
  filterLots,
  formFromLot,
  formatSurface,
  lotStatusBadge,
  lotStatusLabel,
  newLotForm,
  readLotStatus,
  readRoomsInput,
} from '../pages/lots/lotModel';
import { readNumberText } from '../shell/numberText';
import { lotRecord } from './records';

describe('lot status on the page', () => {
  it.each([
    ['vacant', 'vacant', 'Vacant'],
    ['', 'vacant', 'Vacant'],
    ['  loue ', 'loue', 'Loué'],
    ['occupé', 'loue', 'Loué'],
    ['OCCUPÉ', 'loue', 'Loué'],
    [' Occupe\t', 'loue', 'Loué'],
    ['occupe\u0301', 'loue', 'Loué'],
    ['TRAVAUX', 'travaux', 'En travaux'],
    // The back end refuses these; the page reads them as vacant.
    ['loué', 'vacant', 'Vacant'],
    ['libre', 'vacant', 'Vacant'],
  ])('reads %j as %s', (text, code, label) => {
    expect(readLotStatus(text)).toBe(code);
    expect(lotStatusLabel(text)).toBe(label);
  });

  it('colours let lots green, works amber and the rest grey', () => {
    expect(lotStatusBadge('loue')).toContain('green');
    expect(lotStatusBadge('Occupé')).toContain('green');
    expect(lotStatusBadge('travaux')).toContain('amber');
    expect(lotStatusBadge('vacant')).toContain('gray');
    expect(lotStatusBadge('n/a')).toContain('gray');
  });
});

const lot = (over: Partial<Lot>): Lot =>
  lotRecord({
    immeuble_nom: 'Les Tilleuls',
    reference_code: 'A1',
    type_lot: 'T2',
    surface: 42.5,
    pieces: 2,
    dpe: 'C',
    loyer_cible: 500,
    charges: 50,
    ...over,
  });

describe('lot list and form', () => {
  const lots = [
    lot({ id: 1, reference_code: 'A1', statut: 'loue' }),
    lot({ id: 2, reference_code: 'B2', type_lot: 'Parking', immeuble_nom: 'Le Moulin' }),
    lot({ id: 3, reference_code: 'C3', commentaire: 'Loué à un étudiant' }),
  ];

  it('searches reference, type, stored status, building and comment', () => {
    expect(filterLots(lots, ' LOUE ').map((l) => l.id)).toEqual([1]);
    expect(filterLots(lots, 'Loué').map((l) => l.id)).toEqual([3]);
    expect(filterLots(lots, 'moulin').map((l) => l.id)).toEqual([2]);
    expect(filterLots(lots, 'parking').map((l) => l.id)).toEqual([2]);
    expect(filterLots(lots, '')).toBe(lots);
    expect(filterLots(lots, 'zzz')).toEqual([]);
  });

  it('starts a form without id, and edits a lot with its status read', () => {
    const fresh = newLotForm(7);
    expect(fresh).not.toHaveProperty('id');
    expect(fresh).toMatchObject({ immeuble_id: 7, statut: 'vacant', surface: 0, pieces: 0 });
    expect(newLotForm().immeuble_id).toBe(0);
    const form = formFromLot(lot({ id: 9, statut: 'inconnu', loyer_cible: 480 }));
    expect(form).not.toHaveProperty('id');
    expect(form).toMatchObject({ statut: 'vacant', loyer_cible: 480, reference_code: 'A1' });
    expect(formFromLot(lot({ statut: ' OCCUPÉ ' })).statut).toBe('loue');
  });

  it.each([
    ['12.5', 12.5, 12],
    ['3.99', 3.99, 3],
    ['', 0, 0],
    ['abc', 0, 0],
    ['-2', -2, -2],
  ])('reads the number box %j', (text, number, rooms) => {
    expect(readNumberText(text)).toBe(number);
    expect(readRoomsInput(text)).toBe(rooms);
  });

  it('writes surfaces with one decimal', () => {
    expect(formatSurface(42.5)).toBe('42.5 m²');
    expect(formatSurface(40)).toBe('40.0 m²');
  });
});
