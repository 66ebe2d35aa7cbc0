import { describe, expect, it } from 'vitest';
import { buildSteps, progressOf, type OnboardingInputs } from '../pages/onboarding/onboardingModel';

const complete = (): OnboardingInputs => ({
  bailleur: { nom: 'Marie Durand', email: 'marie@exemple.fr' },
  smtp: { server: 'smtp.exemple.fr', user: 'marie', port: 587, password_set: true },
  immeubles: [{}],
  lots: [{}],
  locataires: [{}],
  baux: [{}],
});

const pending = (inputs: OnboardingInputs) =>
  buildSteps(inputs)
    .filter((s) => !s.done)
    .map((s) => s.id);

describe('onboarding steps', () => {
  it('judges each step from the seven answers', () => {
    const cases: Array<[string, (i: OnboardingInputs) => void, string[]]> = [
      ['everything done', () => {}, []],
      ['port 0', (i) => (i.smtp.port = 0), ['smtp']],
      ['port not a number', (i) => (i.smtp.port = Number.NaN), ['smtp']],
      ['no stored password', (i) => (i.smtp.password_set = false), ['smtp']],
      ['blank server', (i) => (i.smtp.server = '  '), ['smtp']],
      ['blank user', (i) => (i.smtp.user = ''), ['smtp']],
      ['blank landlord e-mail', (i) => (i.bailleur.email = ' \t'), ['bailleur']],
      ['blank landlord name', (i) => (i.bailleur.nom = ''), ['bailleur']],
      ['no building', (i) => (i.immeubles = []), ['immeuble']],
      ['no lot', (i) => (i.lots = []), ['lot']],
      ['no tenant', (i) => (i.locataires = []), ['locataire']],
      ['no lease', (i) => (i.baux = []), ['bail']],
    ];
    for (const [name, change, want] of cases) {
      const inputs = complete();
      change(inputs);
      expect(pending(inputs), name).toEqual(want);
    }
  });

  it('keeps the order and texts of the seven steps', () => {
    expect(buildSteps(complete()).map((s) => [s.id, s.label, s.page])).toEqual([
      ['welcome', 'Bienvenue', 'dashboard'],
      ['bailleur', 'Bailleur', 'configuration'],
      ['smtp', 'SMTP', 'configuration'],
      ['immeuble', 'Immeuble', 'immeubles'],
      ['lot', 'Lot', 'lots'],
      ['locataire', 'Locataire', 'locataires'],
      ['bail', 'Bail', 'revisionirl'],
    ]);
  });

  it('derives the current step, the count and the status', () => {
    const empty: OnboardingInputs = {
      bailleur: { nom: '', email: '' },
      smtp: { server: '', user: '', port: 0, password_set: false },
      immeubles: [],
      lots: [],
      locataires: [],
      baux: [],
    };
    const none = progressOf(buildSteps(empty));
    expect([none.current?.id, none.doneCount, none.total, none.status]).toEqual(['bailleur', 1, 7, 'in_progress']);
    expect(none.percent).toBeCloseTo(100 / 7);

    const smtpMissing = complete();
    smtpMissing.smtp.port = 0;
    smtpMissing.baux = [];
    const some = progressOf(buildSteps(smtpMissing));
    expect([some.current?.id, some.doneCount, some.status]).toEqual(['smtp', 5, 'in_progress']);

    const all = progressOf(buildSteps(complete()));
    expect([all.current?.id, all.doneCount, all.status, all.percent]).toEqual(['bail', 7, 'completed', 100]);
  });
});
