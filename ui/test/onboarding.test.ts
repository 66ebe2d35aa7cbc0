import { describe, expect, it } from 'vitest';
import type { OnboardingState } from '../api';
import {
  buildSteps,
  loadOnboarding,
  progressOf,
  type OnboardingInputs,
  type OnboardingShown,
} from '../pages/onboarding/onboardingModel';
import { latestLine } from '../shell/latest';
import { deferred, type Deferred } from './deferred';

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

/** The page's load on a fake back end whose building lists answer when the test says; the rest is complete. */
function onboardingPage() {
  const line = latestLine();
  const buildings: Deferred<unknown[]>[] = [];
  const shown: OnboardingShown[] = [];
  const failures: unknown[] = [];
  const stored = (completed_steps: number): OnboardingState => ({
    id: 1,
    user_key: 'local_user',
    current_step: 'welcome',
    completed_steps,
    total_steps: 7,
    status: 'in_progress',
    updated_at: `2026-03-0${completed_steps} 10:00:00`,
  });
  let saved = 1;
  const inputs = complete();
  const load = () =>
    loadOnboarding(
      line,
      {
        getOnboardingState: async () => stored(saved),
        getBailleur: async () => inputs.bailleur,
        getSmtpConfig: async () => inputs.smtp,
        listImmeubles: () => {
          buildings.push(deferred());
          return buildings.at(-1)!.promise;
        },
        listLots: async () => inputs.lots,
        listLocataires: async () => inputs.locataires,
        listBailOptions: async () => inputs.baux,
      },
      (next) => shown.push(next),
      (e) => failures.push(e),
    );
  return { load, buildings, shown, failures, line, save: (steps: number) => (saved = steps) };
}

describe('the onboarding page load', () => {
  it('drops the load on arrival that answers after the one following a validated step', async () => {
    const page = onboardingPage();
    const onArrival = page.load();
    // The building step validated: the page records it and loads again.
    page.save(4);
    const afterValidation = page.load();
    page.buildings[1].resolve([{}]);
    expect(await afterValidation).toBe(true);
    page.buildings[0].resolve([]);
    expect(await onArrival).toBe(false);
    expect(page.shown).toHaveLength(1);
    expect(page.shown[0].state.completed_steps).toBe(4);
    expect(page.shown[0].steps.find((s) => s.id === 'immeuble')?.done).toBe(true);
  });

  it('reports the failure of the latest load only, and nothing once the page is gone', async () => {
    const page = onboardingPage();
    const overtaken = page.load();
    const latest = page.load();
    page.buildings[0].reject('base verrouillée');
    page.buildings[1].reject('disque plein');
    await Promise.all([overtaken, latest]);
    expect(page.failures).toEqual(['disque plein']);

    const late = page.load();
    page.line.close();
    page.buildings[2].resolve([{}]);
    expect(await late).toBe(false);
    expect(page.shown).toEqual([]);
  });
});
