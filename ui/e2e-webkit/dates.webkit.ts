// Months and dates chosen in the rent entry, lease and tenant forms of the window, on a C-locale desktop:
// the boxes show French (month names, day before month), so a month typed by its French name and
// a date typed as "jj/mm/aaaa" are the ones stored and read back.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { By, Key, type WebElement } from 'selenium-webdriver';
import type { Bail, LoyerMensuel } from '../api';
import { addTenant } from '../e2e/records';
import { alertWith, button, dismissNotifications, field, find, findWithText, openPage, openWindow, type WindowApp } from './harness';

let app: WindowApp;
let anne: number;

beforeAll(async () => {
  app = await openWindow();
  anne = await addTenant(app, { nom: 'Lefèvre Anne', loyer: 600, charges: 40 });
});

afterAll(() => app?.close());

/** Types into a month or date box from its first part, as a person who clicked into it would. */
async function typeInto(box: WebElement, ...keys: string[]) {
  await app.driver.executeScript('arguments[0].focus()', box);
  await box.sendKeys(...keys);
}

describe('months and dates in the window', () => {
  it('run on a C-locale desktop with the page in French', async () => {
    const environment = app.programEnvironment();
    expect([environment.LC_ALL, environment.LANG]).toEqual(['C', 'C']);
    expect(await app.driver.executeScript('return [navigator.language, document.documentElement.lang]')).toEqual(['fr-FR', 'fr']);
  });

  it('rent entry: a month typed by its French name and a payment date typed day first', async () => {
    await openPage(app.driver, 'Saisie des loyers');
    const saisie = await find(app.driver, '[data-testid=saisie-mensuelle]');
    await (await find(app.driver, `[data-testid=saisie-mensuelle] [name=locataire] option[value="${anne}"]`)).click();
    const month = await saisie.findElement(By.css('[name=mois]'));
    // "juil" is juillet only in French: in English the box would take June.
    await typeInto(month, 'juil', Key.TAB, '2025');
    expect(await month.getAttribute('value')).toBe('2025-07');
    const paid = await saisie.findElement(By.css('[name=paiementDate]'));
    // Day first: in English order the same keys give 7 May.
    await typeInto(paid, '05/07/2025');
    expect(await paid.getAttribute('value')).toBe('2025-07-05');
    await (await button(saisie, 'Enregistrer le mois')).click();
    await alertWith(app.driver, 'Loyer enregistré');
    const rows = await app.call<LoyerMensuel[]>('list_loyers', { locataireId: anne, mois: null });
    expect(rows.map((r) => [r.mois, r.paiement_date])).toEqual([['2025-07', '2025-07-05']]);
    await dismissNotifications(app.driver);
  });

  it('lease form: start and end dates typed day first', async () => {
    await openPage(app.driver, 'Locataires');
    await (await findWithText(app.driver, '[data-testid=tenant-table] tr td', 'Lefèvre Anne')).click();
    await (await app.driver.findElement(By.xpath('//*[@role="tab"][normalize-space(.)="Bail"]'))).click();
    await (await button(await find(app.driver, '[data-testid=tab-bail]'), '✏️ Modifier')).click();
    const lease = await find(app.driver, '[data-testid=lease-form]');
    const start = await field(lease, 'Date de début');
    const end = await field(lease, 'Date de fin');
    await typeInto(start, '03/09/2024');
    await typeInto(end, '02/09/2027');
    expect([await start.getAttribute('value'), await end.getAttribute('value')]).toEqual(['2024-09-03', '2027-09-02']);
    await (await button(lease, 'Enregistrer')).click();
    await app.driver.wait(
      async () => (await app.call<Bail>('get_bail', { locataireId: anne })).date_debut === '2024-09-03',
      10_000,
      'the lease start was not stored',
    );
    expect((await app.call<Bail>('get_bail', { locataireId: anne })).date_fin).toBe('2027-09-02');
    await findWithText(app.driver, '[data-testid=tab-bail]', '2024-09-03');
    expect(app.consoleErrors()).toEqual([]);
  });

  it('tenant form: the month a new rent applies from, typed by its French name', async () => {
    await dismissNotifications(app.driver);
    await (await app.driver.findElement(By.xpath('//*[@role="tab"][normalize-space(.)="Identité"]'))).click();
    await (await button(await find(app.driver, '[data-testid=tenant-view]'), '✏️ Modifier')).click();
    const form = await find(app.driver, '[data-testid=tenant-form]');
    const rent = await field(form, 'Loyer (€)');
    await rent.clear();
    await rent.sendKeys('650');
    const from = await (await find(app.driver, '[data-testid=applies-from]')).findElement(By.css('[name=depuisMois]'));
    await typeInto(from, 'juil', Key.TAB, '2025');
    expect(await from.getAttribute('value')).toBe('2025-07');
    await (await button(form, 'Enregistrer')).click();
    await alertWith(app.driver, 'Locataire mis à jour');
    const rows = await app.call<LoyerMensuel[]>('list_loyers', { locataireId: anne, mois: null });
    expect(rows.map((r) => [r.mois, r.loyer_du, r.total_du])).toEqual([['2025-07', 650, 690]]);
    expect(app.consoleErrors()).toEqual([]);
  });
});
