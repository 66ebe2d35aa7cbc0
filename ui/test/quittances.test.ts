import { describe, expect, it } from 'vitest';
import { currentMonthKey, receiptActions, receiptBadgeClass, yearChoices } from '../pages/quittances/receiptModel';

describe('receipt row actions', () => {
  it.each([
    [1, ['pdf', 'valider', 'supprimer']],
    [2, ['pdf', 'email', 'supprimer']],
    [3, ['pdf', 'archiver']],
    [4, ['pdf']],
    [0, ['pdf']],
    [7, ['pdf']],
  ])('state %i offers %j', (etat, actions) => {
    expect(receiptActions(etat)).toEqual(actions);
  });
});

describe('receipt state badge', () => {
  it.each([
    ['Générée', 'badge-generee'],
    ['GENEREE', 'badge-generee'],
    ['Validée pour envoi', 'badge-signee'],
    ['Envoyée', 'badge-envoyee'],
    ['Archivée', 'badge-archivee'],
    // The first match wins: "gen" comes before "valid" and "env".
    ['Validée, générée', 'badge-generee'],
    ['Archivée puis renvoyée', 'badge-envoyee'],
    ['?', 'badge'],
    ['', 'badge'],
  ])('%j → %s', (label, cls) => {
    expect(receiptBadgeClass(label)).toBe(cls);
  });
});

describe('month and year defaults', () => {
  it('pads the local month and lists the years around the current one', () => {
    expect(currentMonthKey(new Date(2025, 0, 31, 23, 59))).toBe('2025-01');
    expect(currentMonthKey(new Date(2024, 11, 1, 0, 0))).toBe('2024-12');
    expect(yearChoices(new Date(2025, 0, 1))).toEqual(['2024', '2025', '2026']);
  });
});
