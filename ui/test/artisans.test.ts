import { describe, expect, it } from 'vitest';
import type { Artisan } from '../api';
import {
  artisanCountLabel,
  contractorDocumentTypes,
  emptyArtisanForm,
  hasSpeciality,
  searchArtisans,
  stars,
  toggleSpeciality,
} from '../pages/artisans/artisanModel';

const artisan = (id: number, nom: string, specialite = ''): Artisan => ({ ...emptyArtisanForm(), id, nom, specialite });

describe('contractors page', () => {
  it.each([
    [0, '0 artisans'],
    [1, '1 artisan'],
    [3, '3 artisans'],
  ])('counts %s as %s', (n, want) => {
    expect(artisanCountLabel(n)).toBe(want);
  });

  it.each([
    [null, '☆☆☆☆☆'],
    [-1, '☆☆☆☆☆'],
    [0, '☆☆☆☆☆'],
    [3, '★★★☆☆'],
    [5, '★★★★★'],
    [9, '★★★★★'],
  ])('draws rating %s as %s', (rating, want) => {
    expect(stars(rating)).toBe(want);
  });

  it('toggles specialities, keeping other pieces and dropping blanks', () => {
    let text = toggleSpeciality('', 'Plomberie');
    text = toggleSpeciality(text, 'Chauffage');
    expect(text).toBe('Plomberie,Chauffage');
    expect(toggleSpeciality(text, 'Plomberie')).toBe('Chauffage');
    const stored = 'Plomberie, Vitrerie';
    expect(hasSpeciality(stored, 'Plomberie')).toBe(true);
    expect(hasSpeciality(stored, 'Vitrerie')).toBe(true);
    expect(toggleSpeciality(stored, 'Peinture')).toBe('Plomberie,Vitrerie,Peinture');
    expect(toggleSpeciality(' , Plomberie,, ', 'Plomberie')).toBe('');
  });

  it('searches name and speciality text in any case, keeping the order', () => {
    const all = [artisan(1, 'Martin', 'Plomberie'), artisan(2, 'PLOMB & Co'), artisan(3, 'Volta', 'Électricité')];
    expect(searchArtisans(all, 'plomb').map((a) => a.id)).toEqual([1, 2]);
    expect(searchArtisans(all, '')).toBe(all);
  });

  it('offers the document types with their typographic apostrophes', () => {
    expect(contractorDocumentTypes[0]).toBe('attestation d’assurance');
    expect(contractorDocumentTypes).toHaveLength(6);
  });
});
