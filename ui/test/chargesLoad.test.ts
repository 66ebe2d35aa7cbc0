import { describe, expect, it } from 'vitest';
import type { ChargeExpense } from '../api';
import { loadChargeLists, type ChargeLists, type ChargeReads } from '../pages/charges/chargesModel';
import { latestLine } from '../shell/latest';
import { deferred, type Deferred } from './deferred';

const expense = (id: number, supplier_name: string) => ({ id, supplier_name }) as ChargeExpense;

/** The page's load on a fake back end whose expense lists answer when the test says. */
function chargesPage() {
  const line = latestLine();
  const answers: Deferred<ChargeExpense[]>[] = [];
  const reads: ChargeReads = {
    listChargeCategories: async () => [],
    listChargeExpenses: () => {
      answers.push(deferred());
      return answers.at(-1)!.promise;
    },
    listChargeRegularizations: async () => [],
    listBailOptions: async () => [],
    listImmeubles: async () => [],
  };
  const shown: ChargeLists[] = [];
  const failures: unknown[] = [];
  const load = () =>
    loadChargeLists(
      line,
      reads,
      (lists) => shown.push(lists),
      (e) => failures.push(e),
    );
  return { load, answers, shown, failures, line };
}

describe('the charges page load', () => {
  it('drops the lists of a load overtaken by a later one, though they answer last', async () => {
    const page = chargesPage();
    // A category saved, then an expense added at once: two loads, the first one slow.
    const afterCategory = page.load();
    const afterExpense = page.load();
    page.answers[1].resolve([expense(1, 'Eaux de Lyon'), expense(2, 'Ascenseurs du Rhône')]);
    expect(await afterExpense).toBe(true);
    page.answers[0].resolve([expense(1, 'Eaux de Lyon')]);
    expect(await afterCategory).toBe(false);
    expect(page.shown.map((lists) => lists.expenses.map((e) => e.supplier_name))).toEqual([
      ['Eaux de Lyon', 'Ascenseurs du Rhône'],
    ]);
  });

  it('reports a failure of the latest load only, and keeps what is shown', async () => {
    const page = chargesPage();
    const first = page.load();
    page.answers[0].resolve([expense(1, 'Eaux de Lyon')]);
    await first;
    const overtaken = page.load();
    const latest = page.load();
    page.answers[1].reject('base verrouillée');
    page.answers[2].reject('disque plein');
    await Promise.all([overtaken, latest]);
    expect(page.failures).toEqual(['disque plein']);
    expect(page.shown).toHaveLength(1);
  });

  it('shows nothing once the page is gone', async () => {
    const page = chargesPage();
    const loading = page.load();
    page.line.close();
    page.answers[0].resolve([expense(1, 'Eaux de Lyon')]);
    expect(await loading).toBe(false);
    expect(page.shown).toEqual([]);
  });
});
