import type { Dialog, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { dismissNotifications, openApp, openPage, type App } from './app';
import { bankPage, spaces } from './bankPage';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant } from './records';

let server: Server;
let page: Page;
let app: App;
let dupont: number;

/** Answers of the page's prompts, taken in order; a confirm is accepted. */
const promptAnswers: (string | null)[] = [];
const promptTexts: string[] = [];

function onDialog(dialog: Dialog) {
  if (dialog.type() !== 'prompt') {
    void dialog.accept();
    return;
  }
  promptTexts.push(`${dialog.message()}=${dialog.defaultValue()}`);
  const answer = promptAnswers.shift();
  if (answer === null || answer === undefined) void dialog.dismiss();
  else void dialog.accept(answer);
}

beforeAll(async () => {
  app = await openApp({ onDialog });
  ({ server, page } = app);
  const building = await addBuilding(server, { nom: 'Les Tilleuls' });
  const a1 = await addLot(server, { immeuble_id: building, reference_code: 'A1', surface: 50 });
  dupont = await addTenant(server, { nom: 'Jean Dupont', lot_id: a1, loyer: 650, charges: 50 });
  await addTenant(server, { nom: 'Claire Leroy', loyer: 480, charges: 20 });
  for (const mois of ['2024-11', '2024-12']) {
    await server.call('upsert_loyer', {
      form: {
        locataire_id: dupont,
        mois,
        montant_locataire: 0,
        montant_caf: 0,
        paiement_date: null,
        paiement_moyen: null,
        commentaire: null,
      },
    });
  }
  await server.call('upsert_charge_category', { code: 'ASSURANCE', label: 'Assurance PNO', recoverableDefault: false });
  await openPage(page, 'Import bancaire');
});

afterAll(() => app?.close());

const { alert, operations } = bankPage(() => page);
const rulesCard = () => page.getByTestId('bank-rules');
const row = (label: string) => operations().locator('tbody tr').filter({ hasText: label });

/** The table's rows as "label|state". */
async function states(): Promise<string[]> {
  const texts = await operations()
    .locator('tbody tr')
    .evaluateAll((trs) => {
      // The text a person sees: what a narrow window alone shows (the reference under the label) is left out.
      const shown = (cell: Element) =>
        Array.from(cell.querySelectorAll('*'))
          .filter((el) => !el.checkVisibility())
          .reduce((text, hidden) => text.replace(hidden.textContent ?? '', ''), cell.textContent ?? '');
      return trs.map((tr) => Array.from(tr.querySelectorAll('td')).map(shown));
    });
  return texts.map((cells) => `${cells[1]}|${cells[4]}`);
}

const statement = Buffer.from(
  [
    'Date;Libellé;Référence;Montant',
    '2024-12-05;VIR RECU LOYER DECEMBRE JEAN DUPONT;R1;700,00',
    '2024-12-06;PRLV ASSURANCE PNO;R2;-42,50',
    '2024-12-07;CB BUREAU VALLEE;R3;-35,90',
    '2024-12-08;PRLV SPB HABITATION;R4;-18,00',
    '2024-12-09;RETRAIT DAB;R5;-60,00',
  ].join('\n'),
);

describe('bank matching', () => {
  it('imports a statement and matches it automatically', async () => {
    await page.getByTestId('bank-file').setInputFiles({ name: 'releve.csv', mimeType: 'text/csv', buffer: statement });
    await page.getByText('Format detecte: ').waitFor();
    await page.getByRole('button', { name: 'Importer le releve' }).click();
    await alert('Import termine', '5 ligne(s) importee(s)').waitFor();
    await dismissNotifications(page);

    await operations().getByRole('button', { name: 'Rapprocher automatiquement' }).click();
    await alert('Rapprochement termine', '2 transaction(s) traitee(s).').waitFor();
    await page.waitForFunction(() =>
      document.querySelector('[data-testid=bank-transactions] tbody')?.textContent?.includes('Loyer paye'),
    );
    expect(await states()).toEqual([
      'RETRAIT DAB|Non reconnu',
      'PRLV SPB HABITATION|Non reconnu',
      'CB BUREAU VALLEE|Non reconnu',
      'PRLV ASSURANCE PNO|Charge detectee',
      'VIR RECU LOYER DECEMBRE JEAN DUPONT|Loyer paye',
    ]);
    // Only open states may be associated; an ignored one cannot be ignored again.
    expect(await row('VIR RECU LOYER').getByRole('button', { name: 'Associer manuellement' }).isDisabled()).toBe(true);
    expect(await row('PRLV ASSURANCE').getByRole('button', { name: 'Associer manuellement' }).isDisabled()).toBe(false);
    await dismissNotifications(page);
    await snapshot(page, 'banque-matched');
  });

  it('explains a match in the detail', async () => {
    await row('VIR RECU LOYER').getByRole('button', { name: 'Voir le detail' }).click();
    const dialog = page.getByRole('dialog', { name: 'Detail de rapprochement' });
    await dialog.waitFor();
    expect(spaces(await dialog.locator('dl').innerText())).toBe(
      spaces(
        [
          'Transaction:',
          'VIR RECU LOYER DECEMBRE JEAN DUPONT',
          'Montant:',
          '700,00 €',
          'Statut:',
          'Loyer paye',
          'Explication:',
          'Rapprochement loyer detecte (locataire + mois + montant).',
          'Locataire:',
          'Jean Dupont',
          'Mois loyer:',
          '2024-12',
          'Lot:',
          'A1',
        ].join('\n'),
      ),
    );
    await snapshot(page, 'banque-detail');
    await dialog.getByRole('button', { name: 'Fermer' }).click();
    await dialog.waitFor({ state: 'detached' });
  });

  it('associates a debit as a charge with a category', async () => {
    await row('CB BUREAU VALLEE').getByRole('button', { name: 'Associer manuellement' }).click();
    const dialog = page.getByRole('dialog', { name: 'Associer manuellement' });
    await dialog.waitFor();
    expect(spaces(await dialog.locator('p').first().textContent())).toBe('Transaction: CB BUREAU VALLEE (-35,90 €)');
    expect(await dialog.getByLabel("Type d'association").inputValue()).toBe('charge');
    await dismissNotifications(page);
    await dialog.getByRole('button', { name: "Enregistrer l'association" }).click();
    await alert('Validation', 'Selectionnez une categorie de charge.').waitFor();
    await dialog.getByLabel('Categorie de charge').selectOption({ label: 'Assurance PNO' });
    await dialog.getByLabel('Note').fill('Fournitures bureau');
    await dialog.getByLabel('Lot').selectOption({ label: 'A1 - Les Tilleuls' });
    await snapshot(page, 'banque-association');
    await dialog.getByRole('button', { name: "Enregistrer l'association" }).click();
    await alert('Association', 'Association manuelle enregistree.').waitFor();
    await dialog.waitFor({ state: 'detached' });
    expect(await row('CB BUREAU VALLEE').locator('td').nth(4).textContent()).toBe('Charge detectee');
    expect(
      server.sql("SELECT supplier_name || '|' || invoice_date || '|' || amount FROM charge_expense ORDER BY id"),
    ).toBe('PRLV ASSURANCE PNO|2024-12-06|42.5\nCB BUREAU VALLEE|2024-12-07|35.9');
  });

  it('ignores a line', async () => {
    await dismissNotifications(page);
    await row('RETRAIT DAB').getByRole('button', { name: 'Ignorer' }).click();
    await alert('Association', 'Transaction ignoree.').waitFor();
    await page.waitForFunction(() =>
      document.querySelector('[data-testid=bank-transactions] tbody tr')?.textContent?.includes('Ignore'),
    );
    expect(await row('RETRAIT DAB').getByRole('button', { name: 'Ignorer' }).isDisabled()).toBe(true);
  });

  it('makes a rule through the three prompts, then deactivates and edits it', async () => {
    await rulesCard().getByText('Aucune regle enregistree.').waitFor();
    promptAnswers.push('SPB', 'charge_detected', null);
    await dismissNotifications(page);
    await row('PRLV SPB').getByRole('button', { name: 'Creer une regle' }).click();
    await alert('Regle', 'Regle de matching enregistree.').waitFor();
    expect(promptTexts).toEqual([
      'Mot-cle partiel du libelle (ex: ASSURANCE PNO)=PRLV SPB HABITATION',
      'Statut cible (charge_detected, ignored, matched_manual, rent_paid)=charge_detected',
      "Type d'association (charge, rent, other)=charge",
    ]);
    const ruleRow = rulesCard().locator('tbody tr').first();
    await ruleRow.getByText('SPB').waitFor();
    // A cancelled third answer is the kind "other".
    expect(await ruleRow.locator('td').allTextContents()).toEqual([
      'SPB',
      'other',
      'Charge detectee',
      '-',
      'Active',
      'ModifierDesactiver',
    ]);
    expect(await rulesCard().getByText('1 regle(s)').count()).toBe(1);

    await dismissNotifications(page);
    await ruleRow.getByRole('button', { name: 'Desactiver' }).click();
    await alert('Regles', 'Regle desactivee.').waitFor();
    await ruleRow.getByText('Desactivee').waitFor();

    await ruleRow.getByRole('button', { name: 'Modifier' }).click();
    const dialog = page.getByRole('dialog', { name: 'Modifier la regle' });
    await dialog.getByLabel('Mot-cle partiel').fill('SPB HABITATION');
    await dialog.getByLabel('Type', { exact: true }).selectOption('charge');
    await dialog.getByLabel('Categorie de charge (optionnel)').selectOption({ label: 'Assurance PNO' });
    await snapshot(page, 'banque-rule');
    await dismissNotifications(page);
    await dialog.getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Regles', 'Regle mise a jour.').waitFor();
    await dialog.waitFor({ state: 'detached' });
    expect(await ruleRow.locator('td').allTextContents()).toEqual([
      'SPB HABITATION',
      'charge',
      'Charge detectee',
      'Assurance PNO',
      'Desactivee',
      'ModifierActiver',
    ]);
    await dismissNotifications(page);
    await ruleRow.getByRole('button', { name: 'Activer' }).click();
    await alert('Regles', 'Regle activee.').waitFor();

    // The rule applies on the next run; the booked rent is not booked again.
    await dismissNotifications(page);
    await operations().getByRole('button', { name: 'Rapprocher automatiquement' }).click();
    await alert('Rapprochement termine', '1 transaction(s) traitee(s).').waitFor();
    await page.waitForFunction(() =>
      [...document.querySelectorAll('[data-testid=bank-transactions] tbody tr')].some(
        (tr) => tr.textContent?.includes('SPB') && tr.textContent.includes('Charge detectee'),
      ),
    );
    expect(server.sql('SELECT COUNT(*) FROM payment_match')).toBe('1');
    await operations().scrollIntoViewIfNeeded();
    await dismissNotifications(page);
    await snapshot(page, 'banque-after-rule');
  });

  it('the rent page shows the booked payment', async () => {
    await openPage(page, 'Saisie des loyers');
    await page.locator('select[name=locataire] option').first().waitFor({ state: 'attached' });
    await page.locator('[data-testid=loyers-page] [name="locataire"]').selectOption(String(dupont));
    await page.locator('[data-testid=loyers-page] [name="mois"]').fill('2024-12');
    await page.locator('[data-testid=loyers-page][data-month="2024-12"]').waitFor();
    await page.waitForFunction(
      () =>
        (document.querySelector('[data-testid=loyers-page] [name="paiementDate"]') as HTMLInputElement)?.value ===
        '05/12/2024',
    );
    expect(await page.locator('[data-testid=loyers-page] [name="paiementComplet"]').isChecked()).toBe(true);
    expect(await page.locator('[data-testid=loyers-page] [name="paiementMoyen"]').inputValue()).toBe('virement');
    const figure = (label: string) => page.locator(`[data-figure="${label}"] [data-testid=figure-value]`).textContent();
    expect(await figure('Total perçu')).toBe('700.00 €');
    expect(await figure('Reste à charge')).toBe('0.00 €');
    await snapshot(page, 'banque-loyer');
  });
});
