// Amounts typed the French way into every amount field of every form, in the window's own
// engine: the list reads each back as the number typed, and a text that is no number is refused
// by name before anything is written. A number box here would store "12,50" as 0 on a C desktop.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { By, type WebElement } from 'selenium-webdriver';
import type { Bail, ChargeExpense, Depense, Immeuble, Locataire, LoyerMensuel, Lot, Travaux } from '../api';
import { addBuilding } from '../e2e/records';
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
let tilleuls: number;

beforeAll(async () => {
  app = await openWindow();
  tilleuls = await addBuilding(app, { nom: 'Les Tilleuls' });
});

afterAll(() => app?.close());

/** The texts typed and the numbers the lists must give back. */
const TYPED = [
  ['1 234,56', 1234.56],
  ['430,50', 430.5],
  ['12,5', 12.5],
] as const;

const list = <T>(cmd: string, args: Record<string, unknown> = {}) => app.call<T[]>(cmd, args);

/** Types text that is no number, submits, and checks the refusal names the field and nothing changed. */
async function refusesUnread(
  box: WebElement,
  submit: WebElement,
  caption: string,
  stored: () => Promise<unknown>,
  refusal = `« ${caption} » n'est pas un nombre.`,
) {
  const before = JSON.stringify(await stored());
  await type(box, 'abc');
  expect(await box.getAttribute('aria-invalid')).toBe('true');
  await submit.click();
  await alertWith(app.driver, refusal);
  expect(JSON.stringify(await stored())).toBe(before);
  await dismissNotifications(app.driver);
}

describe('amount fields in the window', () => {
  it('are text boxes with the decimal keyboard', async () => {
    await openPage(app.driver, 'Lots');
    await (await buttonWith(app.driver, 'Nouveau lot')).click();
    const box = await field(await find(app.driver, '[data-testid=lot-detail]'), 'Loyer cible (€)');
    expect([await box.getAttribute('type'), await box.getAttribute('inputmode')]).toEqual(['text', 'decimal']);
  });

  it('lots form', async () => {
    const detail = await find(app.driver, '[data-testid=lot-detail]');
    await type(await field(detail, 'Référence *'), 'B1');
    const captions = ['Loyer cible (€)', 'Charges (€)', 'Surface (m²)'];
    for (const [i, caption] of captions.entries()) await type(await field(detail, caption), TYPED[i][0]);
    const lots = () => list<Lot>('list_lots', { immeubleId: null });
    await refusesUnread(await field(detail, 'Charges (€)'), await button(detail, 'Enregistrer'), 'Charges (€)', lots);
    await type(await field(detail, 'Charges (€)'), TYPED[1][0]);
    await (await button(detail, 'Enregistrer')).click();
    await alertWith(app.driver, 'Lot créé');
    const lot = (await lots()).find((l) => l.reference_code === 'B1')!;
    expect([lot.loyer_cible, lot.charges, lot.surface]).toEqual([1234.56, 430.5, 12.5]);
    await find(app.driver, `tr[data-lot-id="${lot.id}"]`);
    await dismissNotifications(app.driver);
  });

  it('buildings form', async () => {
    await openPage(app.driver, 'Immeubles');
    await (await findWithText(app.driver, '[data-testid=building-list] tr td', 'Les Tilleuls')).click();
    await (await buttonWith(await find(app.driver, '[data-testid=building-detail]'), 'Modifier')).click();
    const detail = await find(app.driver, '[data-testid=building-detail][data-mode=edit]');
    const captions = ['Taxe foncière annuelle (€)', 'Assurance PNO annuelle (€)', 'Mensualité emprunt (€)'];
    for (const [i, caption] of captions.entries()) await type(await field(detail, caption), TYPED[i][0]);
    const buildings = () => list<Immeuble>('list_immeubles');
    await refusesUnread(
      await field(detail, 'Apport initial (€)'),
      await button(detail, 'Enregistrer'),
      'Apport initial (€)',
      buildings,
    );
    await type(await field(detail, 'Apport initial (€)'), TYPED[2][0]);
    await (await button(detail, 'Enregistrer')).click();
    await alertWith(app.driver, 'Immeuble mis à jour');
    const stored = (await buildings()).find((b) => b.id === tilleuls)!;
    expect([
      stored.taxe_fonciere_annuelle,
      stored.assurance_pno_annuelle,
      stored.mensualite_emprunt,
      stored.apport_initial,
    ]).toEqual([1234.56, 430.5, 12.5, 12.5]);
    await dismissNotifications(app.driver);
  });

  it('tenant form', async () => {
    await openPage(app.driver, 'Locataires');
    await (await buttonWith(app.driver, 'Nouveau')).click();
    const form = await find(app.driver, '[data-testid=tenant-form]');
    await type(await field(form, 'Nom *'), 'Lefèvre Anne');
    await type(await field(form, 'Loyer (€)'), TYPED[0][0]);
    await type(await field(form, 'Charges (€)'), TYPED[2][0]);
    await (await form.findElement(By.xpath('.//label[contains(., "Aide CAF bailleur")]//input'))).click();
    await type(await field(form, 'Montant mensuel CAF (€)'), TYPED[1][0]);
    const tenants = () => list<Locataire>('list_locataires');
    await refusesUnread(
      await field(form, 'Encours initial (€)'),
      await button(form, 'Enregistrer'),
      'Encours initial (€)',
      tenants,
    );
    await type(await field(form, 'Encours initial (€)'), TYPED[1][0]);
    await (await button(form, 'Enregistrer')).click();
    await alertWith(app.driver, 'Locataire créé');
    const tenant = (await tenants()).find((t) => t.nom === 'Lefèvre Anne')!;
    expect([tenant.loyer, tenant.charges, tenant.caf_fixe, tenant.encours_initial]).toEqual([
      1234.56, 12.5, 430.5, 430.5,
    ]);
    await dismissNotifications(app.driver);
  });

  it('lease form: the deposit', async () => {
    const tenant = (await list<Locataire>('list_locataires')).find((t) => t.nom === 'Lefèvre Anne')!;
    await (await findWithText(app.driver, '[data-testid=tenant-table] tr td', 'Lefèvre Anne')).click();
    await (await app.driver.findElement(By.xpath('//*[@role="tab"][normalize-space(.)="Bail"]'))).click();
    const deposit = async () => (await app.call<Bail>('get_bail', { locataireId: tenant.id })).depot_garantie;
    for (const [typed, stored] of TYPED) {
      await (await button(await find(app.driver, '[data-testid=tab-bail]'), '✏️ Modifier')).click();
      const lease = await find(app.driver, '[data-testid=lease-form]');
      await type(await field(lease, 'Dépôt de garantie (€)'), typed);
      await (await button(lease, 'Enregistrer')).click();
      await app.driver.wait(async () => (await deposit()) === stored, 10_000, `deposit ${typed} not stored`);
    }
    await (await button(await find(app.driver, '[data-testid=tab-bail]'), '✏️ Modifier')).click();
    const lease = await find(app.driver, '[data-testid=lease-form]');
    await refusesUnread(
      await field(lease, 'Dépôt de garantie (€)'),
      await button(lease, 'Enregistrer'),
      'Dépôt de garantie (€)',
      deposit,
    );
    await (await button(lease, 'Annuler')).click();
  });

  it('rent entry: the CAF share, the tenant share and an expense', async () => {
    const anne = (await list<Locataire>('list_locataires')).find((t) => t.nom === 'Lefèvre Anne')!;
    await openPage(app.driver, 'Saisie des loyers');
    const saisie = await find(app.driver, '[data-testid=saisie-mensuelle]');
    await (
      await find(app.driver, `[data-testid=saisie-mensuelle] [name=locataire] option[value="${anne.id}"]`)
    ).click();
    await type(await saisie.findElement(By.css('[name=mois]')), 'mars 2025');
    await find(app.driver, '[data-testid=loyers-page][data-month="2025-03"]');
    // Unchecked until the partial payment box shows: the month's row, once loaded, sets the box anew.
    const complete = await saisie.findElement(
      By.xpath('.//label[contains(., "Paiement complet du loyer reçu")]//input'),
    );
    await app.driver.wait(async () => {
      if (await complete.isSelected()) await complete.click();
      await app.driver.sleep(100);
      return (await saisie.findElements(By.css('[name=montantPartiel]'))).length > 0;
    }, 10_000);
    const caf = await find(app.driver, '[data-testid=saisie-mensuelle] [name=montantCaf]');
    const partial = await find(app.driver, '[data-testid=saisie-mensuelle] [name=montantPartiel]');
    await type(caf, TYPED[0][0]);
    await type(partial, TYPED[1][0]);
    const rows = () => list<LoyerMensuel>('list_loyers', { locataireId: null, mois: null });
    const save = await button(saisie, 'Enregistrer le mois');
    await refusesUnread(caf, save, 'Montant CAF', rows);
    await type(caf, TYPED[0][0]);
    await refusesUnread(partial, save, 'Montant partiel versé par le locataire', rows);
    await type(partial, TYPED[1][0]);
    await save.click();
    await alertWith(app.driver, 'Loyer enregistré');
    const march = (await rows()).find((r) => r.locataire_id === anne.id && r.mois === '2025-03')!;
    expect([march.montant_caf, march.montant_locataire]).toEqual([1234.56, 430.5]);
    await dismissNotifications(app.driver);

    const depenses = await find(app.driver, '[data-testid=depenses]');
    await type(await field(depenses, 'Libellé'), 'Clé perdue');
    const lines = () => list<Depense>('list_depenses', { locataireId: anne.id, mois: '2025-03' });
    await refusesUnread(await field(depenses, 'Montant'), await button(depenses, 'Ajouter dépense'), 'Montant', lines);
    await type(await field(depenses, 'Montant'), TYPED[2][0]);
    await (await button(depenses, 'Ajouter dépense')).click();
    await alertWith(app.driver, 'Dépense ajoutée');
    expect((await lines()).map((l) => [l.label, l.montant])).toEqual([['Clé perdue', 12.5]]);
    await findWithText(app.driver, '[data-testid=depense-list]', '12.50 €');
  });

  it('works form: planned and actual costs', async () => {
    await openPage(app.driver, 'Travaux');
    // The list first, as a person sees it, then the button above it.
    await findWithText(app.driver, '[data-testid=travaux-page]', 'Aucun travail');
    await (await buttonWith(await find(app.driver, '[data-testid=travaux-page]'), 'Nouveau chantier')).click();
    const editor = await find(app.driver, '[data-testid=travaux-editor]');
    await type(await editor.findElement(By.css('input[name=titre]')), 'Fuite cuisine');
    await (await editor.findElement(By.css(`select[name=immeuble_id] option[value="${tilleuls}"]`))).click();
    const works = () => list<Travaux>('list_travaux', { immeubleId: null, lotId: null, statut: null });
    const planned = await editor.findElement(By.css('input[name=cout_prevu]'));
    await refusesUnread(planned, await button(editor, 'Créer'), 'Coût prévu (€)', works);
    await type(planned, TYPED[0][0]);
    await type(await editor.findElement(By.css('input[name=cout_reel]')), TYPED[1][0]);
    await (await button(editor, 'Créer')).click();
    await alertWith(app.driver, 'Chantier créé');
    expect((await works()).map((w) => [w.titre, w.cout_prevu, w.cout_reel])).toEqual([
      ['Fuite cuisine', 1234.56, 430.5],
    ]);
    await dismissNotifications(app.driver);
  });

  it('charges form: an invoice amount and its recoverable share', async () => {
    await openPage(app.driver, 'Charges');
    const form = await find(app.driver, '[data-testid=expense-form]');
    await type(await form.findElement(By.css('input[name=expenseSupplier]')), 'Eaux de Lyon');
    const expenses = () => list<ChargeExpense>('list_charge_expenses');
    const amount = await field(form, 'Montant TTC (€)');
    await refusesUnread(amount, await button(form, 'Ajouter la dépense'), 'Montant TTC (€)', expenses);
    await type(amount, TYPED[2][0]);
    await type(await field(form, 'Part récupérable (0 à 1)'), '0,5');
    await (await button(form, 'Ajouter la dépense')).click();
    await alertWith(app.driver, 'Dépense ajoutée');
    expect((await expenses()).map((e) => [e.amount, e.recoverable_ratio])).toEqual([[12.5, 0.5]]);
    await dismissNotifications(app.driver);
  });

  it('rent revision: an index value', async () => {
    await openPage(app.driver, 'Révision des loyers');
    const card = await find(app.driver, '[data-testid=irl-index]');
    await type(await field(card, 'Année'), '2024');
    const indexes = () => list<{ year: number; value: number }>('list_irl_indexes');
    const value = await field(card, 'Valeur');
    await refusesUnread(value, await button(card, 'Enregistrer indice'), 'Valeur', indexes);
    await type(value, '143,46');
    await (await button(card, 'Enregistrer indice')).click();
    await alertWith(app.driver, 'Indice IRL enregistré.');
    expect((await indexes()).map((i) => [i.year, i.value])).toEqual([[2024, 143.46]]);
    expect(app.consoleErrors()).toEqual([]);
  });
});
