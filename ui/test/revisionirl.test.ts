import { describe, expect, it } from 'vitest';
import { leaseOptionLabel, previewLines } from '../pages/revisionirl/revisionModel';

describe('rent revision page', () => {
  it('shows the simulation with two decimals and EUR', () => {
    expect(
      previewLines({
        bail_id: 1,
        locataire_id: 2,
        locataire_nom: 'Durand',
        old_rent: 650,
        reference_irl: 140.59,
        new_irl: 143.46,
        new_rent: 663.27,
      }),
    ).toEqual(['Locataire: Durand', 'Loyer actuel: 650.00 EUR', 'Nouveau loyer: 663.27 EUR']);
  });

  it('names a lease by its tenant and lot', () => {
    const base = { bail_id: 1, locataire_id: 2, locataire_nom: 'Durand', date_debut: null, date_fin: null };
    expect(leaseOptionLabel({ ...base, lot_label: 'Les Tilleuls • A1' } as never)).toBe('Durand - Les Tilleuls • A1');
    expect(leaseOptionLabel({ ...base, lot_label: '' } as never)).toBe('Durand');
  });
});
