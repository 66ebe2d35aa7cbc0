import { describe, expect, it } from 'vitest';
import type { RentRevisionPreview } from '../api';
import { leaseOptionLabel, previewLines, revisionSimulation } from '../pages/revisionirl/revisionModel';
import { latestLine } from '../shell/latest';
import { deferred, type Deferred } from './deferred';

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

const previewOf = (bail_id: number, locataire_nom: string, new_irl: number): RentRevisionPreview => ({
  bail_id,
  locataire_id: bail_id * 10,
  locataire_nom,
  old_rent: 650,
  reference_irl: 140.59,
  new_irl,
  new_rent: 663.27,
});

/** The revision card on a fake back end whose previews answer when the test says; it records what it applies. */
function revisionCard() {
  const line = latestLine();
  const previews: Array<{ bailId: number; newIrl: number; answer: Deferred<RentRevisionPreview> }> = [];
  const applied: Array<[number, number, string]> = [];
  const shown: RentRevisionPreview[] = [];
  const failures: unknown[] = [];
  const card = revisionSimulation(
    line,
    {
      previewRentRevision: (bailId, newIrl) => {
        previews.push({ bailId, newIrl, answer: deferred() });
        return previews.at(-1)!.answer.promise;
      },
      applyRentRevision: async (bailId, newIrl, effectiveDate) => {
        applied.push([bailId, newIrl, effectiveDate]);
        return null;
      },
    },
    (preview) => shown.push(preview),
  );
  const simulate = (bailId: number, newIrl: number) => card.simulate(bailId, newIrl, (e) => failures.push(e));
  const answer = (i: number, name: string) => {
    const { bailId, newIrl } = previews[i];
    previews[i].answer.resolve(previewOf(bailId, name, newIrl));
  };
  return { card, simulate, answer, previews, applied, shown, failures, line };
}

describe('rent revision simulation', () => {
  it("drops lease A's preview that answers after lease B was chosen, and applies none", async () => {
    const page = revisionCard();
    const simulatedA = page.simulate(1, 145);
    page.card.choiceChanged();
    page.answer(0, 'Durand');
    expect(await simulatedA).toBe(false);
    expect(page.shown).toEqual([]);
    expect(await page.card.apply('2026-04-01')).toBe(false);
    expect(page.applied).toEqual([]);
  });

  it('shows the latest simulation though an earlier one answers last, and "Appliquer" revises that lease', async () => {
    const page = revisionCard();
    const simulatedA = page.simulate(1, 145);
    const simulatedB = page.simulate(2, 146.5);
    page.answer(1, 'Martin');
    page.answer(0, 'Durand');
    expect([await simulatedA, await simulatedB]).toEqual([false, true]);
    expect(page.shown.map((p) => p.locataire_nom)).toEqual(['Martin']);
    expect(await page.card.apply('2026-04-01')).toBe(true);
    expect(page.applied).toEqual([[2, 146.5, '2026-04-01']]);
  });

  it('keeps a preview already shown when the fields change: "Appliquer" still revises the lease shown', async () => {
    const page = revisionCard();
    const simulatedA = page.simulate(1, 145);
    page.answer(0, 'Durand');
    expect(await simulatedA).toBe(true);
    // The landlord picks lease B and types another index, but simulates nothing.
    page.card.choiceChanged();
    page.card.choiceChanged();
    expect(await page.card.apply('2026-05-01')).toBe(true);
    expect(page.applied).toEqual([[1, 145, '2026-05-01']]);
  });

  it('reports the failure of the latest simulation only', async () => {
    const page = revisionCard();
    const overtaken = page.simulate(1, 145);
    const latest = page.simulate(2, 145);
    page.previews[0].answer.reject('Bail introuvable');
    page.previews[1].answer.reject('Indice de référence absent');
    await Promise.all([overtaken, latest]);
    expect(page.failures).toEqual(['Indice de référence absent']);
    expect(await page.card.apply('2026-04-01')).toBe(false);
  });
});
