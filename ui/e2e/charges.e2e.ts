import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Dialog, Page } from 'playwright-core';
import type { ChargeExpense, ChargeRegularization } from '../api';
import { dismissNotifications, openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant, saveLandlord } from './records';

let server: Server;
let page: Page;
let app: App;
let tenant: number;
const confirmations: string[] = [];

beforeAll(async () => {
  app = await openApp({
    onDialog: (dialog: Dialog) => {
      confirmations.push(dialog.message());
      void dialog.accept();
    },
  });
  ({ server, page } = app);
  await saveLandlord(server);
  const building = await addBuilding(server, { nom: 'Les Tilleuls' });
  await addLot(server, { immeuble_id: building, reference_code: 'A1', surface: 50 });
  const b2 = await addLot(server, { immeuble_id: building, reference_code: 'B2', surface: 30 });
  await addLot(server, { immeuble_id: building, reference_code: 'Cave', surface: 0 });
  tenant = await addTenant(server, {
    nom: 'Élodie Durand',
    adresse: '12 rue des Écoles',
    codepostal: '69001',
    ville: 'Lyon',
    logement: 'B2',
    lot_id: b2,
    loyer: 650,
    charges: 45,
  });
  const bail = await server.call<Record<string, unknown>>('get_bail', { locataireId: tenant });
  await server.call('save_bail', { bail: { ...bail, date_debut: '2023-09-01' } });
  // A rent for January and February, none for March.
  for (const mois of ['2024-01', '2024-02']) {
    await server.call('upsert_loyer', {
      form: {
        locataire_id: tenant,
        mois,
        montant_locataire: 695,
        montant_caf: 0,
        paiement_date: `${mois}-05`,
        paiement_moyen: 'virement',
        commentaire: null,
      },
    });
  }
  await openPage(page, 'Charges');
});

afterAll(() => app?.close());

const card = (id: string) => page.getByTestId(id);
const alert = (title: string, text?: string) => {
  const found = page.getByRole('alert').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
  return text ? found.filter({ hasText: text }) : found;
};
const form = () => card('expense-form');
const regularization = () => card('charge-regularization');

/** Screenshots of each card, for a person to compare with what the page should show. */
async function shootCards(step: string) {
  const dir = process.env.FENWARA_SCREENSHOTS;
  if (!dir) return;
  await dismissNotifications(page);
  await snapshot(page, `charges-${step}`);
  for (const id of ['charge-categories', 'charge-regularization', 'charge-history', 'charge-expenses']) {
    await card(id).screenshot({ path: join(dir, `charges-${step}-${id}.png`) });
  }
}

describe('charges page', () => {
  it('opens with its forms filled and empty lists', async () => {
    await card('charge-history').getByText('Aucune régularisation').waitFor();
    await card('charge-expenses').getByText('Aucune dépense').waitFor();
    expect(await card('charge-categories').getByPlaceholder('Code').inputValue()).toBe('eau');
    expect(await card('charge-categories').getByPlaceholder('Label').inputValue()).toBe('Eau');
    expect(await form().locator('select[name=expenseBuilding] option:checked').textContent()).toBe('Les Tilleuls');
    expect(await regularization().locator('select[name=regularizationLease] option:checked').textContent()).toBe(
      'Élodie Durand - Les Tilleuls • B2',
    );
    await shootCards('empty');
  });

  it('saves a category and offers it to invoices', async () => {
    await card('charge-categories').getByRole('button', { name: 'Enregistrer la catégorie' }).click();
    await alert('Catégorie enregistrée').waitFor();
    await form()
      .locator('select[name=expenseCategory] option', { hasText: 'eau - Eau' })
      .waitFor({ state: 'attached' });
    expect(await form().locator('select[name=expenseCategory] option:checked').textContent()).toBe('eau - Eau');
  });

  it('checks an invoice before sending it', async () => {
    const add = form().getByRole('button', { name: 'Ajouter la dépense' });
    await add.click();
    await alert('Validation', 'Le fournisseur est obligatoire.').waitFor();
    await form().getByPlaceholder('Nom du fournisseur').fill('Eaux de Lyon');
    await form().getByLabel('Montant TTC (€)').fill('');
    await add.click();
    await alert('Validation', 'Le montant doit être supérieur à 0.').waitFor();
    await form().getByLabel('Montant TTC (€)').fill('1 000,00');
    await form().getByLabel('Part récupérable (0 à 1)').fill('1,2');
    await add.click();
    await alert('Validation', 'Le ratio récupérable doit être compris entre 0 et 1.').waitFor();
    expect(await server.call<ChargeExpense[]>('list_charge_expenses')).toEqual([]);
  });

  it('adds invoices and lists them', async () => {
    const add = form().getByRole('button', { name: 'Ajouter la dépense' });
    await form().getByLabel('Date de facture').fill('2024-01-15');
    await form().getByLabel('Part récupérable (0 à 1)').fill('1');
    await add.click();
    await alert('Dépense ajoutée').waitFor();
    expect(await form().getByPlaceholder('Nom du fournisseur').inputValue()).toBe('');
    expect(await form().getByLabel('Montant TTC (€)').inputValue()).toBe('');

    await form().locator('select[name=expenseCategory]').selectOption({ label: 'Sans catégorie' });
    await form().getByPlaceholder('Nom du fournisseur').fill('Ascenseurs du Rhône');
    await form().getByLabel('Date de facture').fill('2024-06-30');
    await form().getByLabel('Montant TTC (€)').fill('200');
    await form().getByLabel('Part récupérable (0 à 1)').fill('0,5');
    await add.click();
    await page.getByTestId('expense-rows').locator('tr').nth(1).waitFor();

    const rows = await page.getByTestId('expense-rows').locator('tr').allInnerTexts();
    expect(rows.map((r) => r.split('\t').map((c) => c.trim()))).toEqual([
      ['2024-06-30', 'Ascenseurs du Rhône', 'Les Tilleuls', '—', '200.00', '50%'],
      ['2024-01-15', 'Eaux de Lyon', 'Les Tilleuls', 'eau', '1000.00', '100%'],
    ]);
  });

  it('computes a regularisation and shows it in the history', async () => {
    await regularization().getByLabel('Début de période').fill('2024-01-01');
    await regularization().getByLabel('Fin de période').fill('2024-12-31');
    await regularization().getByLabel('Provisions appelées (€)').fill('500');
    expect(await regularization().getByTestId('period-months').textContent()).toContain('Mois concernés: 12');
    await regularization().getByRole('button', { name: 'Calculer' }).click();
    await alert('Régularisation calculée', 'Les quittances brouillons de la période sont à régénérer.').waitFor();

    const entry = card('charge-history').getByTestId('regularization-list').locator('li').first();
    const text = await entry.innerText();
    expect(text).toContain('Élodie Durand - Les Tilleuls • B2 (2023-09-01)');
    expect(text).toContain('Période: 2024-01-01 → 2024-12-31');
    expect(text).toContain('Provision: 500.00 EUR');
    expect(text).toContain('Dépenses: 412.50 EUR');
    expect(text).toContain('Solde: -87.50 EUR');
    const [stored] = await server.call<ChargeRegularization[]>('list_charge_regularizations');
    expect(stored).toMatchObject({ total_provision: 500, total_expense: 412.5, balance: -87.5, status: 'draft' });
  });

  it('reports a refused period as the back end words it', async () => {
    await regularization().getByLabel('Début de période').fill('');
    expect(await regularization().getByTestId('period-months').textContent()).toBe(
      'Période invalide: aucun mois calculé.',
    );
    await regularization().getByRole('button', { name: 'Calculer' }).click();
    await alert('Erreur', 'La date de début est invalide (format attendu YYYY-MM-DD).').waitFor();
    await regularization().getByRole('button', { name: 'Régénérer les quittances impactées' }).click();
    await alert('Validation', 'Période invalide pour la régénération des quittances.').waitFor();
    expect(await server.call<ChargeRegularization[]>('list_charge_regularizations')).toHaveLength(1);
  });

  it('regenerates the receipts of a period, month by month', async () => {
    await regularization().getByLabel('Début de période').fill('2024-01-01');
    await regularization().getByLabel('Fin de période').fill('2024-03-31');
    await regularization().getByRole('button', { name: 'Régénérer les quittances impactées' }).click();
    await alert('Régénération partielle', '2 quittance(s) régénérée(s), 1 mois ignoré(s) sans loyer saisi.').waitFor({
      timeout: 20_000,
    });
    expect(confirmations).toEqual(['Régénérer les quittances pour 3 mois (2024-01, 2024-02, 2024-03) ?']);
    const receipts = await server.call<{ mois: string }[]>('list_quittances', { locataireId: tenant, annee: '2024' });
    expect(receipts.map((r) => r.mois).sort()).toEqual(['2024-01', '2024-02']);
    await shootCards('filled');
  });

  it('lists an invoice without building with a dash, then offers the first building again', async () => {
    await dismissNotifications(page);
    await form().locator('select[name=expenseBuilding]').selectOption({ label: 'Sans immeuble' });
    await form().getByPlaceholder('Nom du fournisseur').fill('Assurance multirisque');
    await form().getByLabel('Date de facture').fill('2024-09-01');
    await form().getByLabel('Montant TTC (€)').fill('89,90');
    await form().getByLabel('Part récupérable (0 à 1)').fill('0');
    await form().getByRole('button', { name: 'Ajouter la dépense' }).click();
    await alert('Dépense ajoutée').waitFor();
    const first = page.getByTestId('expense-rows').locator('tr').first();
    expect((await first.innerText()).split('\t').map((c) => c.trim())).toEqual([
      '2024-09-01',
      'Assurance multirisque',
      '—',
      'eau',
      '89.90',
      '0%',
    ]);
    expect(await form().locator('select[name=expenseBuilding] option:checked').textContent()).toBe('Les Tilleuls');
  });
});
