// The one date field and the one month field in Chromium, and the path fields under --serve: an
// empty date shows empty, a day typed "05/03/2026" or "05032026" is 5 March 2026 and reads back as
// such, an unreadable date stops the form and stores nothing, the calendar picks a day, a month reads
// "mars 2026" or "03/2026", and a document's path can be typed where the browser has no file dialog.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Immeuble } from '../api';
import { emptyArtisanForm } from '../pages/artisans/artisanModel';
import { emptyTravauxForm } from '../pages/travaux/worksModel';
import { acceptDialogs, alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { makeFile } from './documentFiles';
import { snapshot, type Server } from './harness';
import { addBuilding } from './records';

let app: App;
let server: Server;
let page: Page;

beforeAll(async () => {
  app = await openApp({ onDialog: acceptDialogs });
  ({ server, page } = app);
});

afterAll(() => app?.close());

const detail = () => page.getByTestId('building-detail');
const purchaseDate = () => detail().getByLabel("Date d'achat");
const calendarButton = (caption: string) =>
  page.locator(`[data-calendar-field="${caption}"]`).getByRole('button', { name: 'Ouvrir le calendrier' });
const stored = async (nom: string) => (await server.call<Immeuble[]>('list_immeubles')).find((b) => b.nom === nom);

async function newBuilding(nom: string) {
  await openPage(page, 'Corbeille');
  await openPage(page, 'Immeubles');
  await page.getByTestId('building-list').getByRole('button', { name: '+ Nouvel immeuble' }).click();
  await detail().getByLabel('Nom *').fill(nom);
}

describe('the date field', () => {
  it.each([
    ['05/03/2026', 'Le Moulin'],
    ['05032026', 'Les Tilleuls'],
  ])('reads "%s" as 5 March 2026, shows it day first, stores it and reads it back', async (typed, nom) => {
    await newBuilding(nom);
    expect(await purchaseDate().inputValue()).toBe('');
    expect(await purchaseDate().getAttribute('placeholder')).toBe('jj/mm/aaaa');
    await purchaseDate().click();
    await page.keyboard.type(typed);
    await detail().getByLabel('Nom *').click();
    await expect.poll(() => purchaseDate().inputValue()).toBe('05/03/2026');
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alertWith(page, 'Immeuble créé').waitFor();
    expect((await stored(nom))?.date_achat).toBe('2026-03-05');

    await detail().getByRole('button', { name: '✏️ Modifier' }).click();
    await expect.poll(() => purchaseDate().inputValue()).toBe('05/03/2026');
    await detail().getByRole('button', { name: 'Annuler' }).click();
    await dismissNotifications(page);
  });

  it('refuses a text that names no day, naming the field, and stores nothing', async () => {
    await newBuilding('La Verrerie');
    const before = server.sql('SELECT COUNT(*) FROM immeuble');
    for (const typed of ['31/02/2026', 'demain', '12/2026']) {
      await purchaseDate().fill(typed);
      expect(await purchaseDate().getAttribute('aria-invalid')).toBe('true');
      await detail().getByRole('button', { name: 'Enregistrer' }).click();
      await alertWith(page, "« Date d'achat » n'est pas une date (jj/mm/aaaa).").waitFor();
      await dismissNotifications(page);
    }
    expect(server.sql('SELECT COUNT(*) FROM immeuble')).toBe(before);
    // Emptied, the date is none, and the form goes.
    await purchaseDate().fill('');
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alertWith(page, 'Immeuble créé').waitFor();
    expect((await stored('La Verrerie'))?.date_achat).toBeNull();
    await dismissNotifications(page);
  });

  it('takes a day chosen in the calendar, from the month shown', async () => {
    await newBuilding('Le Belvédère');
    await purchaseDate().fill('05/03/2026');
    await calendarButton("Date d'achat").click();
    const calendar = page.getByTestId('calendar');
    expect(await calendar.getByTestId('calendar-title').textContent()).toBe('mars 2026');
    expect(await calendar.locator('th').allTextContents()).toEqual(['lu', 'ma', 'me', 'je', 've', 'sa', 'di']);
    await snapshot(page, 'date-calendar');
    await calendar.getByRole('button', { name: 'Mois suivant' }).click();
    await calendar.getByRole('button', { name: '17 avril 2026' }).click();
    await calendar.waitFor({ state: 'detached' });
    expect(await purchaseDate().inputValue()).toBe('17/04/2026');
    // Escape closes it without a choice.
    await calendarButton("Date d'achat").click();
    await page.keyboard.press('Escape');
    await calendar.waitFor({ state: 'detached' });
    expect(await purchaseDate().inputValue()).toBe('17/04/2026');
    await detail().getByRole('button', { name: 'Enregistrer' }).click();
    await alertWith(page, 'Immeuble créé').waitFor();
    expect((await stored('Le Belvédère'))?.date_achat).toBe('2026-04-17');
    await dismissNotifications(page);
  });

  it('leaves no engine date box on any page', async () => {
    for (const label of [
      'Immeubles',
      'Saisie des loyers',
      'Quittances',
      'Charges',
      'Calendrier',
      'Documents et échéances',
      'Révision des loyers',
    ]) {
      await openPage(page, label);
      await page.waitForLoadState('networkidle');
      expect(await page.locator('input[type=date], input[type=month]').count(), label).toBe(0);
    }
  });
});

describe('the month field', () => {
  it.each([
    ['mars 2026', '2026-03'],
    ['03/2026', '2026-03'],
    ['juil 2025', '2025-07'],
    ['2024-12', '2024-12'],
  ])('reads "%s" as %s on the rent entry page', async (typed, key) => {
    await openPage(page, 'Saisie des loyers');
    const month = page.locator('[data-testid=loyers-page] [name=mois]');
    await month.fill(typed);
    await page.locator(`[data-testid=loyers-page][data-month="${key}"]`).waitFor();
    await month.blur();
    const [year, number] = key.split('-');
    const names = [
      'janvier',
      'février',
      'mars',
      'avril',
      'mai',
      'juin',
      'juillet',
      'août',
      'septembre',
      'octobre',
      'novembre',
      'décembre',
    ];
    expect(await month.inputValue()).toBe(`${names[Number(number) - 1]} ${year}`);
  });

  it('picks a month in its calendar, and shows the year whole in a narrow window', async () => {
    await page.setViewportSize({ width: 1024, height: 700 });
    await openPage(page, 'Quittances');
    const month = page.getByLabel('Mois', { exact: true });
    await month.fill('11/2025');
    await calendarButton('Mois').click();
    const calendar = page.getByTestId('calendar');
    expect(await calendar.getByTestId('calendar-title').textContent()).toBe('2025');
    await calendar.getByRole('button', { name: 'Année suivante' }).click();
    await calendar.getByRole('button', { name: 'février 2026' }).click();
    await expect.poll(() => month.inputValue()).toBe('février 2026');
    // The box is wide enough for the longest month and its year.
    await month.fill('septembre 2026');
    expect(await month.evaluate((el: HTMLInputElement) => el.scrollWidth <= el.clientWidth)).toBe(true);
    await snapshot(page, 'month-field-narrow');
    await page.setViewportSize({ width: 1440, height: 900 });
  });
});

describe('path fields under --serve', () => {
  it('takes a typed path for the documents of a work and of a contractor', async () => {
    const building = await addBuilding(server, { nom: 'Le Moulin des Docs' });
    const work = await server.call<number>('save_travaux', {
      form: { ...emptyTravauxForm(building), titre: 'Fuite cuisine', categorie: 'Plomberie' },
    });
    const quote = makeFile(server.home, 'devis-fuite.pdf');
    await openPage(page, 'Travaux');
    await page.locator(`tr[data-travaux-id="${work}"]`).getByTitle('Documents').click();
    const form = page.getByTestId('document-add-form');
    // The browser has no file dialog: "Parcourir..." leaves the box as it is, and the path is typed.
    await form.getByRole('button', { name: 'Parcourir...' }).click();
    expect(await form.locator('[name=sourceFilePath]').inputValue()).toBe('');
    await form.locator('[name=sourceFilePath]').fill(quote);
    await form.getByLabel('Expiration').fill('05032026');
    await form.getByRole('button', { name: 'Ajouter le document' }).click();
    await alertWith(page, 'Document ajouté').waitFor();
    const [document] = await server.call<{ original_filename: string; expiration_date: string }[]>(
      'list_work_documents',
      { workId: work },
    );
    expect(document).toMatchObject({ original_filename: 'devis-fuite.pdf', expiration_date: '2026-03-05' });
    await page.getByRole('dialog').getByRole('button', { name: 'Fermer' }).click();
    await dismissNotifications(page);

    await server.call('save_artisan', {
      form: { ...emptyArtisanForm(), nom: 'Plomberie Martin', specialite: 'Plomberie' },
    });
    const insurance = makeFile(server.home, 'attestation.pdf');
    await openPage(page, 'Artisans');
    await page.getByTestId('artisan-list').getByText('Plomberie Martin').click();
    await page.getByRole('tab', { name: 'Documents' }).click();
    await page.getByTestId('document-add-form').locator('[name=sourceFilePath]').fill(insurance);
    await page.getByTestId('document-add-form').getByRole('button', { name: 'Ajouter' }).click();
    await alertWith(page, 'Document ajouté').waitFor();
    await page
      .getByTestId('artisan-detail')
      .locator('tr[data-document-id]')
      .filter({ hasText: 'attestation.pdf' })
      .waitFor();
  });
});
