import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import type { Immeuble } from '../api';
import { acceptDialogs, alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { frameState, navigateFrame } from './frameNavigation';
import { snapshot, type Server } from './harness';
import { addBuilding } from './records';

let server: Server;
let page: Page;
let app: App;

beforeAll(async () => {
  app = await openApp({ onDialog: acceptDialogs });
  ({ server, page } = app);
});

afterAll(() => app?.close());

const alert = (text: string) => alertWith(page, text);
const detail = () => page.getByTestId('building-detail');
const rows = () => page.getByTestId('building-list').locator('tbody tr[data-building-id]');
const row = (id: number) => page.locator(`tr[data-building-id="${id}"]`);
const field = (label: string) => detail().getByLabel(label, { exact: true });
const kpi = (label: string) => detail().locator(`[data-kpi="${label}"]`);
const detailRow = (label: string) => detail().locator(`[data-row="${label}"] dd`);

async function focusCleared() {
  for (let tries = 0; (await frameState(page)).focusImmeubleId !== null; tries++) {
    if (tries > 50) throw new Error('the focus building id was never cleared');
    await page.waitForTimeout(50);
  }
}

async function waitForMode(mode: string) {
  await page.locator(`[data-testid=building-detail][data-mode=${mode}]`).waitFor();
}

async function kpiShows(label: string, value: string): Promise<Locator> {
  const card = kpi(label);
  await page.waitForFunction(
    ([l, v]) => document.querySelector(`[data-kpi="${l}"] div:last-child`)?.textContent === v,
    [label, value],
  );
  return card;
}

const buildings = () => server.call<Immeuble[]>('list_immeubles');

describe('buildings page', () => {
  let createdId = 0;

  it('opens empty, and refuses a blank name without calling the back end', async () => {
    await openPage(page, 'Immeubles');
    await page.getByText('Aucun immeuble', { exact: true }).waitFor();
    await waitForMode('empty');
    expect(await detail().textContent()).toContain('Sélectionnez un immeuble');
    await snapshot(page, 'immeubles-empty');

    await detail().getByRole('button', { name: '+ Nouvel immeuble' }).click();
    await waitForMode('create');
    expect(await detail().getByRole('heading').first().textContent()).toBe('Nouvel immeuble');
    await field('Nom *').fill('   ');
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alert("Le nom de l'immeuble est obligatoire").waitFor();
    expect(await buildings()).toEqual([]);
  });

  it('creates a building from French amounts and selects it on the KPI tab', async () => {
    await field('Nom *').fill('Les Tilleuls');
    await field('Adresse').fill('3 rue des Lilas, 69003 Lyon');
    await field("Date d'achat").fill('2020-01-15');
    const value = field('Valeur acquisition (€)');
    await value.fill('');
    await value.pressSequentially('120.000,00');
    expect(await value.inputValue()).toBe('120.000,00');
    await field('Taxe foncière annuelle (€)').fill('1 200,50');
    await field('Assurance PNO annuelle (€)').fill('300');
    await field('Charges non récupérables (€)').fill('99.5');
    await field('Mensualité emprunt (€)').fill('500,50');
    await field('Date fin de prêt').fill('2001-06-30');
    await field('Apport initial (€)').fill('20\u00a0000');
    await dismissNotifications(page);
    await snapshot(page, 'immeubles-form');
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Immeuble créé').waitFor();

    const [stored] = await buildings();
    createdId = stored.id;
    expect(stored).toMatchObject({
      nom: 'Les Tilleuls',
      valeur_acquisition: 120000,
      date_achat: '2020-01-15',
      taxe_fonciere_annuelle: 1200.5,
      assurance_pno_annuelle: 300,
      charges_non_recuperables_annuelles: 99.5,
      mensualite_emprunt: 500.5,
      date_fin_pret: '2001-06-30',
      apport_initial: 20000,
    });

    await waitForMode('view');
    expect(await row(createdId).getAttribute('data-selected')).toBe('true');
    expect(await row(createdId).locator('td').allTextContents()).toEqual([
      'Les Tilleuls',
      '3 rue des Lilas, 69003 Lyon',
      '120000.00 €',
      '15/01/2020',
      'Supprimer',
    ]);
    expect(await detail().getByRole('tab', { selected: true }).textContent()).toBe('Vue KPI');

    // Charges 1600 a year, a loan of 500.50 a month, no rent yet.
    const monthly = await kpiShows('Cash-flow mensuel avant impôt', '-633.83 €');
    expect(await monthly.getAttribute('data-colour')).toBe('red');
    expect(await monthly.getAttribute('data-tone')).toBe('negative');
    await kpiShows('Charges propriétaire annuelles', '1600.00 €');
    await kpiShows('Mensualité emprunt', '500.50 €');
    await kpiShows('Cash-flow annuel avant impôt', '-7606.00 €');
    expect(await (await kpiShows('Rendement fonds propres', '-38.03 %')).getAttribute('data-colour')).toBe('red');
    expect(await (await kpiShows('Durée restante du prêt', 'Prêt terminé')).getAttribute('data-colour')).toBe('grey');
    await kpiShows('Taux occupation', '0.0 %');
    await kpiShows('Lots', '0');
    await page.getByText('Chargement des indicateurs...').waitFor({ state: 'detached' });
    await dismissNotifications(page);
    await snapshot(page, 'immeubles-kpi');
  });

  it('shows the general and financing tabs from the list row', async () => {
    await detail().getByRole('tab', { name: 'Informations générales' }).click();
    expect(await detailRow('Nom').textContent()).toBe('Les Tilleuls');
    expect(await detailRow("Date d'achat").textContent()).toBe('15/01/2020');
    expect(await detailRow("Valeur d'acquisition").textContent()).toBe('120000.00 €');
    expect(await detail().locator('[data-section=Commentaire]').textContent()).toContain('Aucun commentaire');
    await dismissNotifications(page);
    await snapshot(page, 'immeubles-informations');

    await detail().getByRole('tab', { name: 'Financement & charges' }).click();
    expect(await detailRow('Taxe foncière annuelle').textContent()).toBe('1200.50 €');
    expect(await detailRow('Charges non récupérables').textContent()).toBe('99.50 €');
    expect(await detailRow('Date fin de prêt').textContent()).toBe('30/06/2001');
    expect(await detailRow('Apport initial').textContent()).toBe('20000.00 €');
    await dismissNotifications(page);
    await snapshot(page, 'immeubles-financement');
  });

  it('edits the building: the form shows amounts as they are typed and the view follows the saved row', async () => {
    await detail().getByRole('button', { name: '✏️ Modifier' }).click();
    await waitForMode('edit');
    expect(await detail().getByRole('heading').first().textContent()).toBe('Modifier — Les Tilleuls');
    expect(await field('Valeur acquisition (€)').inputValue()).toBe('120 000,00');
    expect(await field('Taxe foncière annuelle (€)').inputValue()).toBe('1 200,50');
    expect(await field("Date d'achat").inputValue()).toBe('15/01/2020');

    await field('Nom *').fill('Résidence des Tilleuls');
    await field('Apport initial (€)').fill('');
    await field('Date fin de prêt').fill('');
    await field('Commentaire').fill('Chaudière neuve\nToiture 2019');
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Immeuble mis à jour').waitFor();
    await waitForMode('view');
    // The view follows the row once the list has been read again.
    await detail().locator('h3', { hasText: 'Résidence des Tilleuls' }).waitFor();
    expect(await detailRow('Apport initial').textContent()).toBe('—');
    expect(await detailRow('Date fin de prêt').textContent()).toBe('—');
    const [stored] = await buildings();
    expect(stored).toMatchObject({ nom: 'Résidence des Tilleuls', apport_initial: 0, date_fin_pret: null });

    await detail().getByRole('tab', { name: 'Informations générales' }).click();
    expect(await detail().locator('[data-section=Commentaire] p').textContent()).toBe('Chaudière neuve\nToiture 2019');
    await detail().getByRole('tab', { name: 'Vue KPI' }).click();
    expect(await (await kpiShows('Rendement fonds propres', '—')).getAttribute('data-colour')).toBe('grey');
    expect(await (await kpiShows('Durée restante du prêt', '—')).getAttribute('data-colour')).toBe('blue');
  });

  it('cancels a new building back to the empty card', async () => {
    await page.getByTestId('building-list').getByRole('button', { name: '+ Nouvel immeuble' }).click();
    await waitForMode('create');
    expect(await field('Valeur acquisition (€)').inputValue()).toBe('');
    await detail().getByRole('button', { name: 'Annuler' }).click();
    await waitForMode('empty');
  });

  it('searches name, address and comment, trimmed and in any case', async () => {
    await addBuilding(server, { nom: 'Le Moulin', adresse: '12 RUE Haute' });
    await addBuilding(server, { nom: 'La Forge', adresse: 'place du Marché', commentaire: 'Toiture' });
    await openPage(page, 'Lots');
    await openPage(page, 'Immeubles');
    await rows().nth(2).waitFor();

    const search = page.getByTestId('building-list').getByPlaceholder('Rechercher…');
    await search.fill('  RUE ');
    await page.waitForFunction(() => document.querySelectorAll('tr[data-building-id]').length === 2);
    expect(await rows().locator('td:first-child').allTextContents()).toEqual(['Le Moulin', 'Résidence des Tilleuls']);
    await search.fill('toiture');
    await page.waitForFunction(() => document.querySelectorAll('tr[data-building-id]').length === 2);
    await search.fill('zzz');
    await page.getByText('Aucun immeuble', { exact: true }).waitFor();
    await search.fill('');
    await rows().nth(2).waitFor();
  });

  it('deletes another building keeping the selection, then the selected one', async () => {
    const all = await buildings();
    const other = all.find((b) => b.nom === 'La Forge')!;
    await row(createdId).click();
    await waitForMode('view');

    await row(other.id).getByRole('button', { name: 'Supprimer' }).click();
    await alert('Immeuble supprimé').waitFor();
    await row(other.id).waitFor({ state: 'detached' });
    expect(await row(createdId).getAttribute('data-selected')).toBe('true');
    await waitForMode('view');

    await row(createdId).getByRole('button', { name: 'Supprimer' }).click();
    await row(createdId).waitFor({ state: 'detached' });
    await waitForMode('empty');
    expect((await buildings()).map((b) => b.nom)).toEqual(['Le Moulin']);

    await openPage(page, 'Corbeille');
    const trash = page.getByTestId('trash-table');
    await trash.locator(`tr:has(td:text-is("${createdId}"))`).waitFor();
    const entries = await server.call<{ entity_type: string; entity_id: number }[]>('list_trash_entries');
    expect(
      entries
        .filter((e) => e.entity_type === 'immeuble')
        .map((e) => e.entity_id)
        .sort(),
    ).toEqual([createdId, other.id].sort());
  });

  it('brings a building forward when the frame asks for it, loading it when the list lacks it', async () => {
    await openPage(page, 'Immeubles');
    await rows().first().waitFor();
    const lateId = await addBuilding(server, { nom: 'Arrivé après' });

    await navigateFrame(page, { page: 'immeubles', focusImmeubleId: lateId });
    await page.locator(`tr[data-building-id="${lateId}"][data-selected=true]`).waitFor();
    await waitForMode('view');
    await focusCleared();
    expect(await detail().locator('h3').textContent()).toBe('Arrivé après');
    expect(await detail().locator('p').first().textContent()).toBe('Adresse non renseignée');

    // A deleted building selects nothing, and the focus is still taken away.
    await row(lateId).getByRole('button', { name: 'Supprimer' }).click();
    await row(lateId).waitFor({ state: 'detached' });
    await waitForMode('empty');
    await navigateFrame(page, { page: 'immeubles', focusImmeubleId: lateId });
    await focusCleared();
    await waitForMode('empty');
    expect(await page.locator('tr[data-selected=true]').count()).toBe(0);
  });
});
