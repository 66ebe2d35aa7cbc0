import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Lot } from '../api';
import { acceptDialogs, dismissNotifications, openApp, openPage, type App } from './app';
import { frameState, navigateFrame } from './frameNavigation';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant } from './records';

let server: Server;
let page: Page;
let app: App;

beforeAll(async () => {
  app = await openApp({ onDialog: acceptDialogs });
  ({ server, page } = app);
});

afterAll(() => app?.close());

/** Another page and back: the lots page loads afresh. */
async function reopenLots() {
  await openPage(page, 'Corbeille');
  await openPage(page, 'Lots');
}

const alert = (title: string, text?: string) => {
  const found = page.getByRole('alert').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
  return text ? found.filter({ hasText: text }) : found;
};
const list = () => page.getByTestId('lot-list');
const detail = () => page.getByTestId('lot-detail');
const filter = () => list().getByRole('combobox', { name: 'Immeuble' });
const row = (id: number) => page.locator(`tr[data-lot-id="${id}"]`);
const field = (label: string) => detail().getByLabel(label, { exact: true });
const choice = (name: string) => detail().locator(`select[name=${name}]`);
const line = (label: string) => detail().locator(`[data-row="${label}"] > dd`);

async function waitForMode(mode: string) {
  await page.locator(`[data-testid=lot-detail][data-mode=${mode}]`).waitFor();
}

/** The building choices may arrive after the lot that a focus brings. */
async function filterShows(buildingId: number) {
  await page.waitForFunction(
    (id) => (document.querySelector('select[name=filtre_immeuble]') as HTMLSelectElement | null)?.value === id,
    String(buildingId),
  );
}

async function waitForRefs(refs: string[]) {
  await page.waitForFunction(
    (want) =>
      JSON.stringify(
        Array.from(document.querySelectorAll('tr[data-lot-id] td:nth-child(2)')).map((td) => td.textContent),
      ) === JSON.stringify(want),
    refs,
  );
}

const lots = () => server.call<Lot[]>('list_lots', { immeubleId: null });

describe('lots page', () => {
  let tilleuls = 0;
  let moulin = 0;
  let a1 = 0;
  let b7 = 0;

  it('without any building, says to create one first', async () => {
    await openPage(page, 'Lots');
    await list().getByText("Créez d'abord un immeuble pour ajouter des lots").waitFor();
    expect(await list().getByTestId('empty-state').textContent()).toContain(
      'Les immeubles sont le conteneur de tous vos lots',
    );
    expect(await list().getByTestId('empty-state').getByRole('button').count()).toBe(0);
    expect(await filter().locator('option').allTextContents()).toEqual(['Tous les immeubles', 'Aucun immeuble']);

    await list().getByRole('button', { name: '+ Nouveau lot' }).click();
    await alert('Validation', "Créez d'abord un immeuble").waitFor();
    await waitForMode('empty');
    expect(await detail().textContent()).toContain('Aucun lot');
    await dismissNotifications(page);
    await snapshot(page, 'lots-no-building');
  });

  it('creates a lot in the filtered building, checking the form first', async () => {
    tilleuls = await addBuilding(server, { nom: 'Les Tilleuls' });
    moulin = await addBuilding(server, { nom: 'Le Moulin' });
    await reopenLots();
    await filter().locator('option', { hasText: 'Le Moulin' }).waitFor({ state: 'attached' });
    expect(await filter().locator('option').allTextContents()).toEqual([
      'Tous les immeubles',
      'Le Moulin',
      'Les Tilleuls',
    ]);

    await filter().selectOption({ label: 'Le Moulin' });
    const empty = list().getByTestId('empty-state');
    await empty.getByText('Aucun lot', { exact: true }).waitFor();
    // The panel draws its own plus sign before the label.
    expect(await empty.getByRole('button').textContent()).toBe('Créer un lot');
    await empty.getByRole('button', { name: 'Créer un lot', exact: true }).click();
    await waitForMode('create');
    expect(await detail().locator('h3').textContent()).toBe('Nouveau lot');
    expect(await choice('immeuble_id').inputValue()).toBe(String(moulin));
    expect(await choice('statut').inputValue()).toBe('vacant');
    expect(await field('Surface (m²)').inputValue()).toBe('');

    await field('Référence *').fill('   ');
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Validation', 'La référence du lot est obligatoire').waitFor();
    await field('Référence *').fill('A1');
    await choice('immeuble_id').selectOption({ label: 'Choisir un immeuble' });
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Validation', 'Sélectionnez un immeuble').waitFor();
    expect(await lots()).toEqual([]);

    await choice('immeuble_id').selectOption({ label: 'Le Moulin' });
    await field('Type').fill('T2');
    await field('Surface (m²)').fill('42.5');
    await field('Pièces').fill('2.7');
    await field('DPE').fill('C');
    await field('Loyer cible (€)').fill('500');
    await field('Charges (€)').fill('50');
    await choice('statut').selectOption({ label: 'Loué' });
    await field('Commentaire').fill('Vue sur cour\nCave n°3');
    await dismissNotifications(page);
    await snapshot(page, 'lots-form');
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Lot créé', 'Votre nouveau lot a été enregistré').waitFor();
    await waitForMode('empty');
    // With lots listed and none chosen, the detail invites a choice instead of saying there is none.
    await detail().getByTestId('lot-empty').getByText('Sélectionnez un lot').waitFor();
    expect(await detail().textContent()).not.toContain('Aucun lot');

    const [stored] = await lots();
    a1 = stored.id;
    expect(stored).toMatchObject({
      immeuble_id: moulin,
      reference_code: 'A1',
      type_lot: 'T2',
      surface: 42.5,
      pieces: 2,
      dpe: 'C',
      loyer_cible: 500,
      charges: 50,
      statut: 'loue',
      commentaire: 'Vue sur cour\nCave n°3',
    });
    await row(a1).waitFor();
    expect(await row(a1).locator('td').allTextContents()).toEqual([
      'Le Moulin',
      'A1',
      'T2',
      '42.5 m²',
      '550.00 €',
      'Loué',
      'Supprimer',
    ]);
    expect(await row(a1).getAttribute('data-selected')).toBe('false');
  });

  it('refuses a reference already used in the building with the store text', async () => {
    await list().getByRole('button', { name: '+ Nouveau lot' }).click();
    await waitForMode('create');
    await field('Référence *').fill('A1');
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Erreur', 'UNIQUE').waitFor();
    await waitForMode('create');
    expect(await field('Référence *').inputValue()).toBe('A1');
    await detail().getByRole('button', { name: 'Annuler' }).click();
    await waitForMode('empty');
  });

  it('shows a selected lot with its occupancy', async () => {
    const tenant = await addTenant(server, {
      nom: 'Martin Durand',
      lot_id: a1,
      loyer: 500,
      charges: 50,
      encours_initial: 120,
    });
    const bail = await server.call<Record<string, unknown>>('get_bail', { locataireId: tenant });
    await server.call('save_bail', { bail: { ...bail, date_debut: '2024-09-01', depot_garantie: 1000 } });

    await row(a1).click();
    await waitForMode('view');
    expect(await row(a1).getAttribute('data-selected')).toBe('true');
    expect(await detail().locator('h3').textContent()).toBe('A1');
    expect(await detail().getByTestId('lot-status').textContent()).toBe('Loué');
    expect(await detail().getByTestId('lot-status').getAttribute('class')).toContain('bg-green-100');
    await detail().getByRole('button', { name: 'Martin Durand' }).waitFor();

    const lines = async (section: string) =>
      detail()
        .locator(`[data-section="${section}"] [data-row]`)
        .evaluateAll((rows) => rows.map((r) => Array.from(r.children).map((c) => c.textContent)));
    expect(await lines('Caractéristiques')).toEqual([
      ['Type', 'T2'],
      ['Surface', '42.5 m²'],
      ['Pièces', '2'],
      ['DPE', 'C'],
      ['Statut', 'Loué'],
    ]);
    expect(await lines('Financier')).toEqual([
      ['Loyer cible', '500.00 €'],
      ['Charges', '50.00 €'],
      ['Total', '550.00 €'],
    ]);
    expect(await lines('Occupation')).toEqual([
      ['Locataire actuel', 'Martin Durand'],
      ["Date d'entrée", '01/09/2024'],
      ['Dernière location', '—'],
    ]);
    expect(await lines('Gestion locative')).toEqual([
      ['Dépôt de garantie', '1000.00 €'],
      ['Dernier paiement', '—'],
      ['Encours actuel', '120.00 €'],
    ]);
    expect(await line('Encours actuel').locator('span').getAttribute('class')).toContain('text-blue-600');
    expect(await detail().locator('[data-section=Commentaire] p').textContent()).toBe('Vue sur cour\nCave n°3');
    await page.getByText("Chargement de l'occupation...").waitFor({ state: 'detached' });
    await dismissNotifications(page);
    await snapshot(page, 'lots-view');
  });

  it('searches the loaded lots by stored status, building and comment', async () => {
    b7 = await addLot(server, {
      immeuble_id: tilleuls,
      reference_code: 'B7',
      type_lot: 'Parking',
      commentaire: 'Loué autrefois',
    });
    await filter().selectOption({ label: 'Tous les immeubles' });
    await waitForRefs(['A1', 'B7']);
    const search = list().getByPlaceholder('Rechercher…');
    await search.fill(' LOUE ');
    await waitForRefs(['A1']);
    await search.fill('Loué');
    await waitForRefs(['B7']);
    await search.fill('tilleuls');
    await waitForRefs(['B7']);
    await search.fill('zzz');
    await list().getByTestId('empty-state').getByText('Aucun lot', { exact: true }).waitFor();
    await search.fill('');
    await waitForRefs(['A1', 'B7']);
    expect(await row(b7).locator('td').allTextContents()).toEqual([
      'Les Tilleuls',
      'B7',
      'Parking',
      '0.0 m²',
      '0.00 €',
      'Vacant',
      'Supprimer',
    ]);
  });

  it('edits the selected lot and shows the saved values', async () => {
    await row(a1).click();
    await detail().getByRole('button', { name: '✏️ Modifier' }).click();
    await waitForMode('edit');
    expect(await detail().locator('h3').textContent()).toBe('Modifier — A1');
    expect(await choice('statut').inputValue()).toBe('loue');
    expect(await field('Loyer cible (€)').inputValue()).toBe('500,00');
    await field('Loyer cible (€)').fill('512.5');
    await choice('statut').selectOption({ label: 'En travaux' });
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Lot mis à jour').waitFor();
    await waitForMode('view');
    await detail().getByTestId('lot-status').filter({ hasText: 'En travaux' }).waitFor();
    expect(await detail().getByTestId('lot-status').getAttribute('class')).toContain('bg-amber-100');
    expect(await line('Total').textContent()).toBe('562.50 €');
    expect((await lots()).find((l) => l.id === a1)).toMatchObject({ loyer_cible: 512.5, statut: 'travaux' });
  });

  it('opens the current tenant, whose lot link brings the lot back', async () => {
    const [tenant] = await server.call<{ id: number }[]>('list_locataires');
    await detail().getByRole('button', { name: 'Martin Durand' }).click();
    await page.locator(`tr[data-tenant-id="${tenant.id}"][data-selected=true]`).waitFor();
    expect((await frameState(page)).focusLocataireId).toBeNull();

    await page.getByTestId('tab-infos').getByRole('button').first().click();
    await page.locator(`tr[data-lot-id="${a1}"][data-selected=true]`).waitFor();
    await waitForMode('view');
    await waitForRefs(['A1']);
    await filterShows(moulin);
    expect((await frameState(page)).focusLotId).toBeNull();
  });

  it('brings a lot forward from another page, filtering on its building', async () => {
    await openPage(page, 'Immeubles');
    await navigateFrame(page, { page: 'lots', focusLotId: b7 });
    await page.locator(`tr[data-lot-id="${b7}"][data-selected=true]`).waitFor();
    await waitForMode('view');
    await filterShows(tilleuls);
    await waitForRefs(['B7']);
    expect(await detail().locator('h3').textContent()).toBe('B7');
    expect(await line('Locataire actuel').textContent()).toBe('Aucun');
    expect(await detail().getByRole('button', { name: 'Aucun' }).count()).toBe(0);
    expect(await line('Encours actuel').textContent()).toBe('0.00 €');
    expect((await line('Encours actuel').locator('span').getAttribute('class')) ?? '').not.toContain('text-blue-600');
    expect((await frameState(page)).focusLotId).toBeNull();
  });

  it('deletes another lot keeping the selection, then the selected one, into the trash', async () => {
    await filter().selectOption({ label: 'Tous les immeubles' });
    await waitForRefs(['A1', 'B7']);
    await row(a1).getByRole('button', { name: 'Supprimer' }).click();
    await alert('Lot supprimé').waitFor();
    await waitForRefs(['B7']);
    expect(await row(b7).getAttribute('data-selected')).toBe('true');
    await waitForMode('view');

    await row(b7).getByRole('button', { name: 'Supprimer' }).click();
    await waitForRefs([]);
    await waitForMode('empty');
    expect(await lots()).toEqual([]);

    // A deleted lot asked for by another page selects nothing.
    await navigateFrame(page, { page: 'lots', focusLotId: a1 });
    for (let tries = 0; (await frameState(page)).focusLotId !== null; tries++) {
      if (tries > 50) throw new Error('the focus lot id was never cleared');
      await page.waitForTimeout(50);
    }
    await waitForMode('empty');

    await openPage(page, 'Corbeille');
    await page.getByTestId('trash-table').locator('tbody tr[data-trash-id]').nth(1).waitFor();
    const entries = await server.call<{ entity_type: string; entity_id: number }[]>('list_trash_entries');
    expect(
      entries
        .filter((e) => e.entity_type === 'lot')
        .map((e) => e.entity_id)
        .sort(),
    ).toEqual([a1, b7].sort());
  });
});
