import { describe, expect, it } from 'vitest';
import { preparedText, sentText, severityBadge, syncedText } from '../pages/impayes/arrearsModel';

describe('arrears page', () => {
  it('shows each severity code as its badge, and an unknown one as it is on grey', () => {
    const cases: [string, string, string][] = [
      ['high', 'Élevée', 'red'],
      ['medium', 'Moyenne', 'amber'],
      ['low', 'Faible', 'blue'],
      ['critical', 'critical', 'grey'],
      ['', '', 'grey'],
      ['toString', 'toString', 'grey'],
      ['HIGH', 'HIGH', 'grey'],
    ];
    for (const [code, label, tone] of cases) expect(severityBadge(code), code).toEqual({ label, tone });
  });

  it('words the count of each step', () => {
    expect(syncedText(1)).toBe('1 dossier(s) impayés créés.');
    expect(preparedText(0)).toBe("0 relance(s) en attente d'envoi.");
    expect(sentText(3)).toBe('3 relance(s) envoyée(s) par email.');
  });
});
