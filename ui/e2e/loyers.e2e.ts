import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Locataire, LoyerMensuel } from '../api';
import { monthKey } from '../shell/format';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant, addTenantRaisedFromJune, addTenantRevisedFromJuly } from './records';

let app: App;
let server: Server;
let page: Page;
let durand: number;
let petit: number;

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
  const immeuble = await addBuilding(server, { nom: 'Les Tilleuls', adresse: '3 rue des Lilas' });
  const lot = await addLot(server, {
    immeuble_id: immeuble,
    reference_code: 'A12',
    type_lot: 'appartement',
    surface: 48,
    pieces: 2,
    dpe: 'C',
    loyer_cible: 600,
    charges: 40,
  });
  const tenant = (nom: string, lotId: number | null, cafFixe: number | null) =>
    addTenant(server, { nom, lot_id: lotId, loyer: 600, charges: 40, caf_fixe: cafFixe });
  durand = await tenant('Durand', lot, 200);
  petit = await tenant('Petit', null, null);
});

afterAll(() => app?.close());

const alert = (text: string) => alertWith(page, text);
const field = (name: string) => page.locator(`[data-testid=loyers-page] [name="${name}"]`);

/** Waits until the element shows exactly that text. */
async function shows(selector: string, text: string) {
  await page
    .waitForFunction(([s, t]) => document.querySelector(s)?.textContent === t, [selector, text] as const, {
      timeout: 5000,
    })
    .catch(async () => {
      throw new Error(`${selector}: expected "${text}", shows "${await page.locator(selector).textContent()}"`);
    });
}

const figure = (label: string) => `[data-figure="${label}"] [data-testid=figure-value]`;

async function figures(): Promise<Record<string, string>> {
  const read = async (label: string) => (await page.locator(figure(label)).textContent()) ?? '';
  return {
    du: await read('Total dû'),
    percu: await read('Total perçu'),
    reste: await read('Reste à charge'),
    encours: await read('Encours cumulé'),
  };
}

async function stored(locataireId: number, mois: string): Promise<LoyerMensuel | undefined> {
  const rows = await server.call<LoyerMensuel[]>('list_loyers', { locataireId, mois });
  return rows[0];
}

async function chooseMonth(mois: string) {
  await field('mois').fill(mois);
  await page.locator(`[data-testid=loyers-page][data-month="${mois}"]`).waitFor();
}

describe('rent entry page', () => {
  it('opens on the first tenant with the expected amounts of a month without row', async () => {
    await openPage(page, 'Saisie des loyers');
    await page.getByTestId('loyers-page').waitFor();
    await page.locator('select[name=locataire] option').nth(1).waitFor({ state: 'attached' });
    const options = await page.locator('select[name=locataire] option').allTextContents();
    expect(options).toEqual(['Durand (Les Tilleuls • A12)', 'Petit']);
    expect(await field('locataire').inputValue()).toBe(String(durand));

    await chooseMonth('2024-03');
    await shows('[data-testid=paiement-attendu]', '440.00 €');
    await shows('[data-testid=total-du-mois]', '640.00 €');
    expect(await field('montantCaf').inputValue()).toBe('200,00');
    expect(await field('paiementComplet').isChecked()).toBe(true);
    expect(await field('montantPartiel').count()).toBe(0);
    expect(await field('paiementMoyen').inputValue()).toBe('virement');
    expect(await page.getByTestId('depenses').textContent()).toContain('Aucune dépense pour cette période.');
  });

  it('records a full payment and reads the four figures', async () => {
    await field('paiementDate').fill('2024-03-04');
    await field('paiementMoyen').selectOption('cheque');
    await page.getByRole('button', { name: 'Enregistrer le mois' }).click();
    await alert('Loyer enregistré').waitFor();
    await shows(figure('Total perçu'), '640.00 €');
    expect(await figures()).toEqual({ du: '640.00 €', percu: '640.00 €', reste: '0.00 €', encours: '0.00 €' });
    expect(await page.locator(figure('Reste à charge')).getAttribute('data-alert')).toBe('false');
    expect(await stored(durand, '2024-03')).toMatchObject({
      montant_locataire: 440,
      montant_caf: 200,
      paiement_date: '2024-03-04',
      paiement_moyen: 'cheque',
      reste_a_charge: 0,
      encours_cumule: 0,
    });
    await dismissNotifications(page);
  });

  it('records a partial payment with an expense line, the balance carried from the month before', async () => {
    await chooseMonth('2024-04');
    await field('depenseLabel').fill('Remplacement serrure');
    await field('depenseMontant').fill('35.55');
    await page.getByRole('button', { name: 'Ajouter dépense' }).click();
    await alert('Dépense ajoutée').waitFor();
    await page.getByTestId('depense-list').getByText('Remplacement serrure').waitFor();
    expect(await page.getByTestId('depense-list').textContent()).toContain('35.55 €');
    expect(await field('depenseLabel').inputValue()).toBe('');
    expect(await field('depenseMontant').inputValue()).toBe('');
    await shows('[data-testid=total-du-mois]', '675.55 €');
    await shows('[data-testid=paiement-attendu]', '475.55 €');

    await field('paiementComplet').uncheck();
    await field('montantPartiel').fill('300.1');
    await page.getByRole('button', { name: 'Enregistrer le mois' }).click();
    await alert('Loyer enregistré').waitFor();
    await shows(figure('Total perçu'), '500.10 €');
    expect(await figures()).toEqual({ du: '675.55 €', percu: '500.10 €', reste: '175.45 €', encours: '175.45 €' });
    expect(await page.locator(figure('Reste à charge')).getAttribute('data-alert')).toBe('true');
    expect(await page.locator(figure('Encours cumulé')).getAttribute('data-alert')).toBe('true');
    const color = await page.locator(figure('Encours cumulé')).evaluate((e) => getComputedStyle(e).color);
    expect(color).toBe('rgb(220, 38, 38)');
    // The stored month comes back as a partial payment.
    expect(await field('paiementComplet').isChecked()).toBe(false);
    expect(await field('montantPartiel').inputValue()).toBe('300,10');
    expect(await stored(durand, '2024-04')).toMatchObject({
      montant_locataire: 300.1,
      montant_caf: 200,
      total_depenses: 35.55,
      total_du: 675.55,
      total_percu: 500.1,
      reste_a_charge: 175.45,
      encours_cumule: 175.45,
      paiement_moyen: 'virement',
    });
    await page.setViewportSize({ width: 1680, height: 1000 });
    await snapshot(page, 'loyers');
    await page.setViewportSize({ width: 1440, height: 900 });
    await dismissNotifications(page);
  });

  it('deletes an expense line and recomputes the month', async () => {
    await page.getByTestId('depense-list').getByRole('button', { name: 'Supprimer' }).click();
    await alert('Dépense supprimée').waitFor();
    await page.getByTestId('depenses').getByText('Aucune dépense pour cette période.').waitFor();
    await shows(figure('Total dû'), '640.00 €');
    expect((await stored(durand, '2024-04'))?.reste_a_charge).toBe(139.9);
    await dismissNotifications(page);
  });

  it('refuses a full payment without date and a blank expense label, sending nothing', async () => {
    await chooseMonth('2024-05');
    await field('paiementDate').fill('');
    await page.getByRole('button', { name: 'Enregistrer le mois' }).click();
    await alert('Renseigne la date et le moyen de paiement complet').waitFor();
    await field('depenseLabel').fill('   ');
    await page.getByRole('button', { name: 'Ajouter dépense' }).click();
    await alert('Libellé de dépense obligatoire').waitFor();
    expect(await stored(durand, '2024-05')).toBeUndefined();
    expect(await server.call('list_depenses', { locataireId: durand, mois: '2024-05' })).toEqual([]);
    await dismissNotifications(page);
  });

  it('keeps the stored comment and the CAF share it does not show', async () => {
    await server.call('upsert_loyer', {
      form: {
        locataire_id: petit,
        mois: '2024-03',
        montant_locataire: 100,
        montant_caf: 120,
        paiement_date: null,
        paiement_moyen: null,
        commentaire: 'virement CAF reçu en retard',
      },
    });
    await openPage(page, 'Configuration');
    await openPage(page, 'Saisie des loyers');
    await page.locator('select[name=locataire] option').nth(1).waitFor({ state: 'attached' });
    await field('locataire').selectOption(String(petit));
    await chooseMonth('2024-03');
    await shows(figure('Total perçu'), '220.00 €');
    expect(await field('montantCaf').count()).toBe(0);
    await shows('[data-testid=paiement-attendu]', '520.00 €');
    expect(await field('montantPartiel').inputValue()).toBe('100,00');

    await field('paiementComplet').check();
    await page.getByRole('button', { name: 'Enregistrer le mois' }).click();
    await alert('Loyer enregistré').waitFor();
    expect(await stored(petit, '2024-03')).toMatchObject({
      montant_locataire: 520,
      montant_caf: 120,
      commentaire: 'virement CAF reçu en retard',
      reste_a_charge: 0,
    });
  });

  it("shows a stored month's own rent and charges once the tenant's have changed", async () => {
    await dismissNotifications(page);
    const [current] = (await server.call<Locataire[]>('list_locataires')).filter((t) => t.id === durand);
    const { bailleur_id: _ignored, ...form } = current;
    // Raised from the current month on: March 2024 keeps 600 + 40.
    await server.call('update_locataire', { form: { ...form, loyer: 700, charges: 45 } });
    await openPage(page, 'Configuration');
    await openPage(page, 'Saisie des loyers');
    await page.locator('select[name=locataire] option').nth(1).waitFor({ state: 'attached' });
    await field('locataire').selectOption(String(durand));
    await chooseMonth('2024-03');
    await shows('[data-testid=total-du-mois]', '640.00 €');
    await shows('[data-testid=paiement-attendu]', '440.00 €');
    expect(await figures()).toEqual({ du: '640.00 €', percu: '640.00 €', reste: '0.00 €', encours: '0.00 €' });
    // A month not stored yet is owed its period's figures: the earlier ones
    // before the current month, the new ones from it on.
    await chooseMonth('2024-06');
    await shows('[data-testid=total-du-mois]', '640.00 €');
    await shows('[data-testid=paiement-attendu]', '440.00 €');
    await chooseMonth(monthKey(new Date()));
    await shows('[data-testid=total-du-mois]', '745.00 €');
    await shows('[data-testid=paiement-attendu]', '545.00 €');

    // Saved again from the page, March stays owed what it was.
    await chooseMonth('2024-03');
    await shows('[data-testid=total-du-mois]', '640.00 €');
    await page.getByRole('button', { name: 'Enregistrer le mois' }).click();
    await alert('Loyer enregistré').waitFor();
    expect(await stored(durand, '2024-03')).toMatchObject({
      loyer_du: 600,
      charges_du: 40,
      total_du: 640,
      reste_a_charge: 0,
    });
    await dismissNotifications(page);
  });

  /** Opens the page anew (it reads the tenants and their periods on opening) on a tenant's month. */
  async function reopenOn(locataireId: number, mois: string) {
    await openPage(page, 'Configuration');
    await openPage(page, 'Saisie des loyers');
    await page.locator(`select[name=locataire] option[value="${locataireId}"]`).waitFor({ state: 'attached' });
    await field('locataire').selectOption(String(locataireId));
    await chooseMonth(mois);
  }

  /** Saves the month as shown, a full payment by transfer, and answers the stored row. */
  async function saveShown(locataireId: number, mois: string) {
    await page.getByRole('button', { name: 'Enregistrer le mois' }).click();
    await alert('Loyer enregistré').waitFor();
    await dismissNotifications(page);
    return stored(locataireId, mois);
  }

  it('shows a month entered after a raise that starts later at the rent of its own period, and saves it so', async () => {
    const martin = await addTenantRaisedFromJune(server);

    await reopenOn(martin, '2026-03');
    await shows('[data-testid=total-du-mois]', '650.00 €');
    await shows('[data-testid=paiement-attendu]', '650.00 €');
    expect(await saveShown(martin, '2026-03')).toMatchObject({
      loyer_du: 600,
      charges_du: 50,
      montant_locataire: 650,
      total_du: 650,
      reste_a_charge: 0,
      encours_cumule: 0,
    });
    await chooseMonth('2026-07');
    await shows('[data-testid=total-du-mois]', '750.00 €');
    expect(await saveShown(martin, '2026-07')).toMatchObject({ loyer_du: 700, total_du: 750, reste_a_charge: 0 });
  });

  it('shows a month entered after an index revision that starts later at the rent it was owed', async () => {
    const noel = await addTenantRevisedFromJuly(server);

    await reopenOn(noel, '2024-05');
    await shows('[data-testid=total-du-mois]', '690.00 €');
    await shows('[data-testid=paiement-attendu]', '690.00 €');
    expect(await saveShown(noel, '2024-05')).toMatchObject({ loyer_du: 650, total_du: 690, reste_a_charge: 0 });
    await chooseMonth('2024-07');
    await shows('[data-testid=total-du-mois]', '705.60 €');
    await shows('[data-testid=paiement-attendu]', '705.60 €');
  });
});
