import { describe, expect, it } from 'vitest';
import type { BailOption } from '../api';
import {
  checkExpense,
  formatFigure,
  formatRatio,
  historyLeaseLabel,
  leaseLabel,
  periodMonths,
  readDecimalField,
  regenerationOutcome,
} from '../pages/charges/chargesModel';

describe('months of a period', () => {
  it.each([
    ['2024-01-15', '2024-03-03', ['2024-01', '2024-02', '2024-03']],
    ['2024-11-01', '2025-02-28', ['2024-11', '2024-12', '2025-01', '2025-02']],
    ['2024-05-31', '2024-05-01', ['2024-05']],
    ['', '2024-03-03', []],
    ['2024-01-01', '', []],
    ['2024-03-01', '2024-01-31', []],
    ['2024-13-01', '2024-12-31', []],
    ['abcd-ef-gh', '2024-12-31', []],
  ])('%s to %s', (start, end, want) => {
    expect(periodMonths(start, end)).toEqual(want);
  });
});

describe('the invoice form', () => {
  const input = { supplier: ' Eaux de Lyon ', amount: '120,50', ratio: '0,6' };

  it('sends the trimmed supplier and the figures read the French way', () => {
    expect(checkExpense(input)).toEqual({ ok: true, supplier: 'Eaux de Lyon', amount: 120.5, ratio: 0.6 });
    expect(checkExpense({ ...input, amount: '1 200,50', ratio: '0' })).toEqual({
      ok: true,
      supplier: 'Eaux de Lyon',
      amount: 1200.5,
      ratio: 0,
    });
  });

  it.each([
    [{ supplier: '   ' }, 'Le fournisseur est obligatoire.'],
    [{ supplier: '', amount: '0' }, 'Le fournisseur est obligatoire.'],
    [{ amount: '0' }, 'Le montant doit être supérieur à 0.'],
    [{ amount: '' }, 'Le montant doit être supérieur à 0.'],
    [{ amount: '-5' }, 'Le montant doit être supérieur à 0.'],
    [{ amount: '0', ratio: '2' }, 'Le montant doit être supérieur à 0.'],
    [{ ratio: '1.2' }, 'Le ratio récupérable doit être compris entre 0 et 1.'],
    [{ ratio: '-0,1' }, 'Le ratio récupérable doit être compris entre 0 et 1.'],
    [{ amount: 'douze' }, "Montant TTC (€) : « douze » n'est pas un nombre."],
    [{ ratio: '60%' }, "Part récupérable (0 à 1) : « 60% » n'est pas un nombre."],
  ])('%o is refused', (patch, message) => {
    expect(checkExpense({ ...input, ...patch })).toEqual({ ok: false, message });
  });
});

describe('figures', () => {
  it('reads decimal boxes or refuses them', () => {
    expect(readDecimalField('')).toBe(0);
    expect(readDecimalField('12 €')).toBe(12);
    expect(readDecimalField('1.200,50')).toBe(1200.5);
    expect(readDecimalField('12abc')).toBeNull();
  });

  it('shows shares as whole percentages and amounts with two decimals', () => {
    expect(formatRatio(0.7)).toBe('70%');
    expect(formatRatio(0.05)).toBe('5%');
    expect(formatRatio(1)).toBe('100%');
    expect(formatFigure(-87.5)).toBe('-87.50');
    expect(formatFigure(412.5)).toBe('412.50');
    expect(formatFigure(null)).toBe('—');
  });
});

describe('leases', () => {
  const option = (patch: Partial<BailOption> = {}): BailOption => ({
    bail_id: 3,
    locataire_id: 8,
    locataire_nom: 'Élodie Durand',
    lot_label: 'Les Tilleuls • A1',
    date_debut: '2023-09-01',
    date_fin: null,
    ...patch,
  });

  it('names the tenant, the lot when there is one, and the known dates', () => {
    expect(leaseLabel(option())).toBe('Élodie Durand - Les Tilleuls • A1');
    expect(leaseLabel(option({ lot_label: '' }))).toBe('Élodie Durand');
    expect(historyLeaseLabel(3, [option()])).toBe('Élodie Durand - Les Tilleuls • A1 (2023-09-01)');
    expect(historyLeaseLabel(3, [option({ date_fin: '2026-08-31' })])).toBe(
      'Élodie Durand - Les Tilleuls • A1 (2023-09-01 → 2026-08-31)',
    );
    expect(historyLeaseLabel(3, [option({ date_debut: null })])).toBe('Élodie Durand - Les Tilleuls • A1');
    expect(historyLeaseLabel(9, [option()])).toBe('Bail #9');
  });
});

describe('regeneration outcome', () => {
  it.each([
    [3, 0, 'success', 'Régénération terminée', '3 quittance(s) régénérée(s).'],
    [2, 1, 'warning', 'Régénération partielle', '2 quittance(s) régénérée(s), 1 mois ignoré(s) sans loyer saisi.'],
    [0, 3, 'error', 'Régénération', 'Aucune quittance régénérée (aucun mois avec loyer saisi sur la période).'],
  ])('%i done, %i failed', (ok, failed, kind, title, message) => {
    expect(regenerationOutcome(ok, failed)).toEqual({ kind, title, message });
  });
});
