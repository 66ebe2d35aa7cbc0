import { describe, expect, it } from 'vitest';
import type { Owner } from '../api';
import { loadOwners, type OwnersShown } from '../pages/bailleurs/ownersModel';
import { latestLine } from '../shell/latest';
import { deferred, type Deferred } from './deferred';

const owner = (id: number, name: string): Owner => ({
  id,
  name,
  legal_type: 'particulier',
  email: '',
  phone: '',
  active: true,
});

/** The owners page's load on a fake back end whose owner lists answer when the test says. */
function ownersPage() {
  const line = latestLine();
  const lists: Deferred<Owner[]>[] = [];
  const shown: OwnersShown[] = [];
  const failures: unknown[] = [];
  let active = 1;
  const reads = {
    listOwners: () => {
      lists.push(deferred());
      return lists.at(-1)!.promise;
    },
    getActiveOwnerId: async () => active,
  };
  const load = () =>
    loadOwners(
      line,
      reads,
      (next) => shown.push(next),
      (e) => failures.push(e),
    );
  return { load, lists, shown, failures, line, activate: (id: number) => (active = id) };
}

describe('the owners page load', () => {
  it('drops the load on arrival when the one after a creation answers first', async () => {
    const page = ownersPage();
    const onArrival = page.load();
    const afterCreation = page.load();
    page.lists[1].resolve([owner(1, 'Marie Durand'), owner(2, 'SCI Les Tilleuls')]);
    expect(await afterCreation).toBe(true);
    page.lists[0].resolve([owner(1, 'Marie Durand')]);
    expect(await onArrival).toBe(false);
    expect(page.shown.map((s) => s.owners.map((o) => o.name))).toEqual([['Marie Durand', 'SCI Les Tilleuls']]);
  });

  it('shows the list and the active owner of one read together', async () => {
    const page = ownersPage();
    page.activate(2);
    const loading = page.load();
    page.lists[0].resolve([owner(1, 'Marie Durand'), owner(2, 'SCI Les Tilleuls')]);
    expect(await loading).toBe(true);
    expect(page.shown).toEqual([{ owners: [owner(1, 'Marie Durand'), owner(2, 'SCI Les Tilleuls')], activeId: 2 }]);
  });

  it('reports the failure of the latest load only, and nothing once the page is gone', async () => {
    const page = ownersPage();
    const overtaken = page.load();
    const latest = page.load();
    page.lists[0].reject('base verrouillée');
    page.lists[1].reject('disque plein');
    await Promise.all([overtaken, latest]);
    expect(page.failures).toEqual(['disque plein']);

    const late = page.load();
    page.line.close();
    page.lists[2].resolve([owner(1, 'Marie Durand')]);
    expect(await late).toBe(false);
    expect(page.shown).toEqual([]);
  });
});
