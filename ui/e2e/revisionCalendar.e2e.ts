import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { dayText } from '../shell/dateText';
import { dayKey } from '../shell/format';
import { dismissNotifications, openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant } from './records';

let server: Server;
let page: Page;
let app: App;
let tenant: number;

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
  const building = await addBuilding(server, { nom: 'Les Tilleuls' });
  const lot = await addLot(server, { immeuble_id: building, reference_code: 'A1', surface: 50 });
  tenant = await addTenant(server, { nom: 'Élodie Durand', lot_id: lot, loyer: 650, charges: 45 });
  const bail = await server.call<Record<string, unknown>>('get_bail', { locataireId: tenant });
  await server.call('save_bail', { bail: { ...bail, date_debut: '2023-09-01', indice_irl_reference: '140.59' } });
});

afterAll(() => app?.close());

const alert = (title: string) =>
  page.getByRole('alert').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
const rentOf = async (id: number) => {
  const tenants = await server.call<{ id: number; loyer: number }[]>('list_locataires');
  return tenants.find((t) => t.id === id)?.loyer;
};

describe('rent revision page', () => {
  it('stores an index value', async () => {
    await openPage(page, 'Révision des loyers');
    const card = page.getByTestId('irl-index');
    await card.getByLabel('Année').fill('2024');
    await card.getByLabel('Trimestre').selectOption({ label: 'T2' });
    await card.getByLabel('Valeur').fill('143.46');
    await card.getByRole('button', { name: 'Enregistrer indice' }).click();
    await alert('Indice IRL enregistré.').waitFor();
    const indexes =
      await server.call<{ year: number; quarter: number; value: number; source: string }[]>('list_irl_indexes');
    expect(indexes.map(({ year, quarter, value, source }) => ({ year, quarter, value, source }))).toEqual([
      { year: 2024, quarter: 2, value: 143.46, source: 'manual' },
    ]);
    await dismissNotifications(page);
  });

  it('applies the simulated index, not the one typed after', async () => {
    const card = page.getByTestId('rent-revision');
    await expect(card.getByLabel('Bail').locator('option:checked').textContent()).resolves.toBe(
      'Élodie Durand - Les Tilleuls • A1',
    );
    await expect(card.getByLabel("Date d'effet").inputValue()).resolves.toBe(dayText(dayKey(new Date())));
    await card.getByRole('button', { name: 'Appliquer' }).click();
    await alert('Faire une simulation avant validation.').waitFor();
    await card.getByLabel('Nouvel IRL').fill('143.46');
    await card.getByRole('button', { name: 'Simuler' }).click();
    const panel = page.getByTestId('revision-preview');
    await panel.getByText('Nouveau loyer: 663.27 EUR').waitFor();
    await expect(panel.textContent()).resolves.toContain('Loyer actuel: 650.00 EUR');
    await snapshot(page, 'revisionirl');
    await card.getByLabel('Nouvel IRL').fill('150');
    await card.getByRole('button', { name: 'Appliquer' }).click();
    await alert('Révision appliquée.').waitFor();
    expect(await rentOf(tenant)).toBe(663.27);
    const bail = await server.call<{ indice_irl_reference: string }>('get_bail', { locataireId: tenant });
    expect(bail.indice_irl_reference).toBe('143.46');
    await dismissNotifications(page);
  });
});

describe('calendar page', () => {
  it('adds a deadline and refuses a blank title', async () => {
    await openPage(page, 'Calendrier');
    const list = page.getByTestId('calendar-list');
    await list.getByText('Aucune échéance').waitFor();
    await expect(list.getByRole('button', { name: 'Tous (0)' }).count()).resolves.toBe(1);
    const form = page.getByTestId('calendar-form');
    await expect(form.getByLabel('Date', { exact: true }).inputValue()).resolves.toBe(dayText(dayKey(new Date())));

    await form.getByLabel('Titre').fill('   ');
    await form.getByRole('button', { name: 'Ajouter' }).click();
    await alert('Titre obligatoire.').waitFor();
    expect(await server.call<unknown[]>('list_calendar_events', { daysAhead: 120 })).toEqual([]);
    await dismissNotifications(page);

    const due = new Date();
    due.setDate(due.getDate() + 10);
    await form.getByLabel('Type').selectOption({ label: 'Administratif' });
    await form.getByLabel('Titre').fill('Taxe foncière');
    await form.getByLabel('Date').fill(dayKey(due));
    await form.getByLabel('Titre').press('Enter');
    await alert('Échéance ajoutée.').waitFor();
    await expect(form.getByLabel('Titre').inputValue()).resolves.toBe('');
    const row = list.locator('tbody tr');
    await expect(row.count()).resolves.toBe(1);
    const cells = await row.locator('td').allTextContents();
    const [y, m, d] = dayKey(due).split('-');
    expect(cells).toEqual([`${d}/${m}/${y}`, '10 j restants', 'Administratif', 'Taxe foncière', 'Saisie manuelle']);
    await list.getByRole('button', { name: 'Tous (1)' }).waitFor();
    await expect(list.getByTestId('calendar-count').textContent()).resolves.toBe('1 résultat(s)');
    await list.getByRole('button', { name: '7 jours' }).click();
    await list.getByText('Aucune échéance').waitFor();
    await expect(list.getByTestId('calendar-count').textContent()).resolves.toBe('0 résultat(s)');
    await list.getByRole('button', { name: '30 jours' }).click();
    await expect(list.getByTestId('calendar-count').textContent()).resolves.toBe('1 résultat(s)');
    await dismissNotifications(page);
    await snapshot(page, 'calendrier');
  });
});
