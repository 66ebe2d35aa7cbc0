// The dialogs answer the keyboard: each takes the focus as it opens, keeps Tab inside, closes on
// Escape as its "×" does, and gives the focus back to the button that opened it.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { emptyTravauxForm } from '../pages/travaux/worksModel';
import { dismissNotifications, openApp, openPage, type App } from './app';
import { addBuilding } from './records';

let app: App;
let page: Page;
let work = 0;

beforeAll(async () => {
  app = await openApp();
  page = app.page;
  const building = await addBuilding(app.server, { nom: 'Les Tilleuls' });
  work = await app.server.call<number>('save_travaux', {
    form: { ...emptyTravauxForm(building), titre: 'Fuite cuisine' },
  });
  await app.server.call('import_bank_csv', {
    accountLabel: 'Compte principal',
    csvContent: 'date;libellé;référence;montant\n2026-03-07;PRLV ASSURANCE PNO;;-42,10\n',
  });
});

afterAll(() => app?.close());

/** Where the keyboard is: the focused element's name, caption or text, and whether an open dialog holds it. */
const focused = () =>
  page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    const label = element?.id ? document.querySelector(`label[for="${element.id}"]`)?.textContent : null;
    return {
      inDialog: element?.closest('[role=dialog][aria-modal=true]') != null,
      name:
        element?.getAttribute('name') ?? label ?? element?.getAttribute('aria-label') ?? element?.textContent?.trim(),
    };
  });

/** How many places Tab reaches in the dialog. */
const stops = (dialog: Locator) =>
  dialog.evaluate(
    (panel) =>
      [...panel.querySelectorAll<HTMLElement>('a[href], button, input, select, textarea, [tabindex]')].filter(
        (e) => e.tabIndex >= 0 && !e.matches(':disabled') && e.getClientRects().length > 0,
      ).length,
  );

const isFocused = (element: Locator) => element.evaluate((e) => e === document.activeElement);

interface Case {
  name: string;
  page: string;
  opener: () => Locator;
  dialog: () => Locator;
  /** What takes the focus when it opens: its first field, else its first button. */
  first: string;
}

const cases: Case[] = [
  {
    name: 'Nouveau chantier',
    page: 'Travaux',
    opener: () => page.getByRole('button', { name: '+ Nouveau chantier' }),
    dialog: () => page.getByTestId('travaux-editor').getByRole('dialog'),
    first: 'titre',
  },
  {
    // Opens on its loading state, with nothing but "×" to take the focus.
    name: 'Détail chantier',
    page: 'Travaux',
    opener: () => page.locator(`tr[data-travaux-id="${work}"]`).getByTitle('Détail'),
    dialog: () => page.getByTestId('travaux-detail').getByRole('dialog'),
    first: 'Fermer',
  },
  {
    name: 'Associer manuellement',
    page: 'Import bancaire',
    opener: () =>
      page
        .getByTestId('bank-transactions')
        .locator('tbody tr', { hasText: 'PRLV ASSURANCE PNO' })
        .getByRole('button', { name: 'Associer manuellement' }),
    dialog: () => page.getByRole('dialog', { name: 'Associer manuellement' }),
    first: "Type d'association",
  },
  {
    // Through the wait for the detail, which holds the focus meanwhile.
    name: 'Detail de rapprochement',
    page: 'Import bancaire',
    opener: () =>
      page
        .getByTestId('bank-transactions')
        .locator('tbody tr', { hasText: 'PRLV ASSURANCE PNO' })
        .getByRole('button', { name: 'Voir le detail' }),
    dialog: () => page.getByRole('dialog', { name: 'Detail de rapprochement' }),
    first: 'Fermer',
  },
];

describe('dialogs and the keyboard', () => {
  for (const c of cases) {
    it(`${c.name}: takes the focus, keeps Tab inside, closes on Escape and gives the focus back`, async () => {
      await openPage(page, c.page);
      await dismissNotifications(page);
      await c.opener().click();
      const dialog = c.dialog();
      await dialog.waitFor();
      // The detail of a work comes after its dialog: wait for it, so that Tab counts what stays.
      if (c.name === 'Détail chantier') await dialog.getByText('Détail chantier: Fuite cuisine').waitFor();
      expect(await focused()).toEqual({ inDialog: true, name: c.first });

      // Round the dialog both ways, never out of it.
      const count = await stops(dialog);
      expect(count).toBeGreaterThan(0);
      for (let i = 0; i < count; i++) {
        await page.keyboard.press('Tab');
        expect((await focused()).inDialog, `Tab ${i + 1}`).toBe(true);
      }
      expect((await focused()).name).toBe(c.first);
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Tab');
      expect(await focused()).toEqual({ inDialog: true, name: c.first });

      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      expect(await isFocused(c.opener())).toBe(true);
    });
  }

  it('takes a key typed at once into its first field, and leaves Escape to a calendar open in it', async () => {
    await openPage(page, 'Travaux');
    const opener = page.getByRole('button', { name: '+ Nouveau chantier' });
    await opener.click();
    await page.keyboard.type('Toiture');
    const editor = page.getByTestId('travaux-editor');
    expect(await editor.locator('input[name=titre]').inputValue()).toBe('Toiture');
    expect(await page.getByPlaceholder('Rechercher…').inputValue()).toBe('');

    await editor.locator('[data-calendar-field="Début"]').getByRole('button', { name: 'Ouvrir le calendrier' }).click();
    const calendar = page.getByTestId('calendar');
    await calendar.waitFor();
    await page.keyboard.press('Escape');
    await calendar.waitFor({ state: 'detached' });
    expect(await editor.count()).toBe(1);

    // "Annuler" closes it as Escape does, and the focus goes back all the same.
    await editor.getByRole('button', { name: 'Annuler' }).click();
    await editor.waitFor({ state: 'detached' });
    expect(await isFocused(opener)).toBe(true);
  });

  it('the palette over a dialog: Escape closes the palette only, then the dialog', async () => {
    await openPage(page, 'Travaux');
    const opener = page.getByRole('button', { name: '+ Nouveau chantier' });
    await opener.click();
    const editor = page.getByTestId('travaux-editor');
    await editor.waitFor();
    await page.keyboard.press('Control+k');
    const palette = page.getByTestId('command-palette');
    await palette.waitFor();
    await page.keyboard.press('Escape');
    await palette.waitFor({ state: 'detached' });
    expect(await editor.count()).toBe(1);
    expect((await focused()).name).toBe('titre');
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    expect(await isFocused(opener)).toBe(true);
  });
});
