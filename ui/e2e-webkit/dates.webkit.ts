// Dates and months in the window's own engine, on a C-locale desktop. The engine's date box showed
// today's date while empty and filled typed digits from the right ("05032026" became 26/12/2026);
// the one date field shows an empty date empty, reads "05/03/2026" and "05032026" as 5 March 2026,
// stores it and shows it back, and the month field reads French month names.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { By, type WebElement } from 'selenium-webdriver';
import type { Bail, Immeuble, LoyerMensuel } from '../api';
import { addTenant } from '../e2e/records';
import {
  alertWith,
  button,
  buttonWith,
  dismissNotifications,
  field,
  find,
  findWithText,
  openPage,
  openWindow,
  type,
  type WindowApp,
} from './harness';

let app: WindowApp;
let anne: number;

beforeAll(async () => {
  app = await openWindow();
  anne = await addTenant(app, { nom: 'Lefèvre Anne', loyer: 600, charges: 40 });
});

afterAll(() => app?.close());

/** Types into the box and leaves it, as a person who then clicks elsewhere. */
async function typeAndLeave(box: WebElement, text: string) {
  await type(box, text);
  await app.driver.executeScript('arguments[0].blur()', box);
}

const value = (box: WebElement) => box.getAttribute('value');

describe('dates in the window', () => {
  it('run on a C-locale desktop with the page in French', async () => {
    const environment = app.programEnvironment();
    expect([environment.LC_ALL, environment.LANG]).toEqual(['C', 'C']);
    expect(await app.driver.executeScript('return [navigator.language, document.documentElement.lang]')).toEqual([
      'fr-FR',
      'fr',
    ]);
  });

  it('show an empty date empty, and no engine date box remains', async () => {
    await openPage(app.driver, 'Documents et échéances');
    const expiry = await field(await find(app.driver, '[data-testid=contrats-page]'), "Date d'expiration (optionnel)");
    expect([await expiry.getAttribute('type'), await value(expiry), await expiry.getAttribute('placeholder')]).toEqual([
      'text',
      '',
      'jj/mm/aaaa',
    ]);
    // Nothing drawn in the box either: the engine's own box drew today's date over an empty value.
    expect(
      await app.driver.executeScript('return document.querySelectorAll("input[type=date], input[type=month]").length'),
    ).toBe(0);
  });

  for (const [typed, nom] of [
    ['05/03/2026', 'Le Moulin'],
    ['05032026', 'Les Tilleuls'],
  ]) {
    it(`read "${typed}" as 5 March 2026, store it and show it back`, async () => {
      await openPage(app.driver, 'Immeubles');
      await (await buttonWith(await find(app.driver, '[data-testid=building-list]'), 'Nouvel immeuble')).click();
      const detail = await find(app.driver, '[data-testid=building-detail][data-mode=create]');
      await type(await field(detail, 'Nom *'), nom);
      const bought = await field(detail, "Date d'achat");
      expect(await value(bought)).toBe('');
      await typeAndLeave(bought, typed);
      expect(await value(bought)).toBe('05/03/2026');
      await (await button(detail, 'Enregistrer')).click();
      await alertWith(app.driver, 'Immeuble créé');
      const stored = (await app.call<Immeuble[]>('list_immeubles')).find((b) => b.nom === nom);
      expect(stored?.date_achat).toBe('2026-03-05');
      await (
        await button(await find(app.driver, '[data-testid=building-detail][data-mode=view]'), '✏️ Modifier')
      ).click();
      const edited = await find(app.driver, '[data-testid=building-detail][data-mode=edit]');
      expect(await value(await field(edited, "Date d'achat"))).toBe('05/03/2026');
      await (await button(edited, 'Annuler')).click();
      await dismissNotifications(app.driver);
    });
  }

  it('refuse a date that is no day, naming the field', async () => {
    await openPage(app.driver, 'Immeubles');
    await (await buttonWith(await find(app.driver, '[data-testid=building-list]'), 'Nouvel immeuble')).click();
    const detail = await find(app.driver, '[data-testid=building-detail][data-mode=create]');
    await type(await field(detail, 'Nom *'), 'La Verrerie');
    const before = await app.call<Immeuble[]>('list_immeubles');
    await typeAndLeave(await field(detail, "Date d'achat"), '31/02/2026');
    await (await button(detail, 'Enregistrer')).click();
    await alertWith(app.driver, "« Date d'achat » n'est pas une date (jj/mm/aaaa).");
    expect(await app.call<Immeuble[]>('list_immeubles')).toEqual(before);
    await (await button(detail, 'Annuler')).click();
    await dismissNotifications(app.driver);
  });

  it('rent entry: a month typed by its French name or as "mm/aaaa", a payment date typed day first', async () => {
    await openPage(app.driver, 'Saisie des loyers');
    const saisie = await find(app.driver, '[data-testid=saisie-mensuelle]');
    await (await find(app.driver, `[data-testid=saisie-mensuelle] [name=locataire] option[value="${anne}"]`)).click();
    const month = await saisie.findElement(By.css('[name=mois]'));
    await typeAndLeave(month, '03/2025');
    await find(app.driver, '[data-testid=loyers-page][data-month="2025-03"]');
    expect(await value(month)).toBe('mars 2025');
    // "juil" is juillet only in French.
    await typeAndLeave(month, 'juil 2025');
    await find(app.driver, '[data-testid=loyers-page][data-month="2025-07"]');
    expect(await value(month)).toBe('juillet 2025');
    const paid = await saisie.findElement(By.css('[name=paiementDate]'));
    // Day first: in English order the same keys give 7 May.
    await typeAndLeave(paid, '05/07/2025');
    expect(await value(paid)).toBe('05/07/2025');
    await (await button(saisie, 'Enregistrer le mois')).click();
    await alertWith(app.driver, 'Loyer enregistré');
    const rows = await app.call<LoyerMensuel[]>('list_loyers', { locataireId: anne, mois: null });
    expect(rows.map((r) => [r.mois, r.paiement_date])).toEqual([['2025-07', '2025-07-05']]);
    await dismissNotifications(app.driver);
  });

  it('lease form: dates typed with and without their slashes, and one picked in the calendar', async () => {
    await openPage(app.driver, 'Locataires');
    await (await findWithText(app.driver, '[data-testid=tenant-table] tr td', 'Lefèvre Anne')).click();
    await (await app.driver.findElement(By.xpath('//*[@role="tab"][normalize-space(.)="Bail"]'))).click();
    await (await button(await find(app.driver, '[data-testid=tab-bail]'), '✏️ Modifier')).click();
    const lease = await find(app.driver, '[data-testid=lease-form]');
    const start = await field(lease, 'Date de début');
    const end = await field(lease, 'Date de fin');
    await typeAndLeave(start, '03/09/2024');
    await typeAndLeave(end, '02092027');
    expect([await value(start), await value(end)]).toEqual(['03/09/2024', '02/09/2027']);
    // The revision day from the calendar: September 2024 is shown, from the start date's month on.
    const revision = await find(app.driver, '[data-calendar-field="Date anniversaire de révision"]');
    await typeAndLeave(await field(revision, 'Date anniversaire de révision'), '01/09/2024');
    await (await revision.findElement(By.css('button[aria-label="Ouvrir le calendrier"]'))).click();
    const calendar = await find(app.driver, '[data-testid=calendar]');
    expect(await (await calendar.findElement(By.css('[data-testid=calendar-title]'))).getText()).toBe('septembre 2024');
    await (await calendar.findElement(By.css('[data-day="2024-09-15"]'))).click();
    expect(await value(await field(revision, 'Date anniversaire de révision'))).toBe('15/09/2024');
    await (await button(lease, 'Enregistrer')).click();
    await app.driver.wait(
      async () => (await app.call<Bail>('get_bail', { locataireId: anne })).date_debut === '2024-09-03',
      10_000,
      'the lease start was not stored',
    );
    const bail = await app.call<Bail>('get_bail', { locataireId: anne });
    expect([bail.date_fin, bail.date_revision_anniversaire]).toEqual(['2027-09-02', '2024-09-15']);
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
    await typeAndLeave(from, 'juil 2025');
    expect(await value(from)).toBe('juillet 2025');
    await (await button(form, 'Enregistrer')).click();
    await alertWith(app.driver, 'Locataire mis à jour');
    const rows = await app.call<LoyerMensuel[]>('list_loyers', { locataireId: anne, mois: null });
    expect(rows.map((r) => [r.mois, r.loyer_du, r.total_du])).toEqual([['2025-07', 650, 690]]);
    expect(app.consoleErrors()).toEqual([]);
  });
});
