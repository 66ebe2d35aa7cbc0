// A receipt generated from the receipts page of the window, for a month chosen in its month box:
// the list opens on its row, with the tenant and the month.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { By } from 'selenium-webdriver';
import type { Quittance } from '../api';
import { addTenant, saveLandlord } from '../e2e/records';
import { alertWith, button, field, find, findWithText, openPage, openWindow, type, type WindowApp } from './harness';

let app: WindowApp;
let durand: number;

beforeAll(async () => {
  app = await openWindow();
  await saveLandlord(app);
  durand = await addTenant(app, {
    nom: 'Élodie Durand',
    adresse: '12 rue des Écoles',
    codepostal: '69001',
    ville: 'Lyon',
    logement: 'Appartement 3B',
    loyer: 650,
    charges: 45.5,
  });
});

afterAll(() => app?.close());

describe('receipts page in the window', () => {
  it('generates the receipt of the month chosen and opens its row', async () => {
    const year = new Date().getFullYear();
    const mois = `${year}-02`;
    await app.call('upsert_loyer', {
      form: {
        locataire_id: durand,
        mois,
        montant_locataire: 695.5,
        montant_caf: 0,
        paiement_date: `${year}-02-05`,
        paiement_moyen: 'virement',
        commentaire: null,
      },
    });
    await openPage(app.driver, 'Quittances');
    await find(app.driver, '[data-testid=quittance-generate]');
    await (await find(app.driver, `select[aria-label=Locataire] option[value="${durand}"]`)).click();
    const month = await field(app.driver, 'Mois');
    await type(month, `févr ${year}`);
    // Left, the box writes the month out.
    await (await find(app.driver, '[data-testid=quittance-generate] h2')).click();
    await app.driver.wait(
      async () => (await month.getAttribute('value')) === `février ${year}`,
      10_000,
      'month not written out',
    );
    await (await button(app.driver, 'Générer')).click();
    await alertWith(app.driver, 'Quittance générée');

    const receipts = await app.call<Quittance[]>('list_quittances', { locataireId: null, annee: null });
    expect(receipts.map((q) => [q.locataire_id, q.mois])).toEqual([[durand, mois]]);
    expect(existsSync(receipts[0].pdf_path!)).toBe(true);
    const row = await find(app.driver, `[data-testid=quittance-list] tr[data-quittance-id="${receipts[0].id}"]`);
    const cells = await row.findElements(By.css('td'));
    expect([await cells[0].getText(), await cells[1].getText()]).toEqual(['Élodie Durand', mois]);
    await findWithText(app.driver, '[data-testid=quittance-list] [data-testid=etat]', 'Validée pour envoi');
    expect(app.consoleErrors()).toEqual([]);
  });
});
