// Amounts typed the French way on every form that takes one: read by the one decimal reader,
// stored as typed, and a text that is no number refused before anything is sent.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import type { Bail, Depense, Immeuble, Locataire, LoyerMensuel, Lot } from '../api';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import type { Server } from './harness';
import { addBuilding, addTenant } from './records';

let app: App;
let server: Server;
let page: Page;
let tilleuls: number;
/** The commands that write, as the page sent them since the test began. */
const writes: string[] = [];

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
  page.on('request', (request) => {
    const command = /\/invoke\/([a-z_]+)/.exec(request.url())?.[1];
    if (command && /^(create|update|upsert|save|delete)_/.test(command)) writes.push(command);
  });
  tilleuls = await addBuilding(server, { nom: 'Les Tilleuls' });
});

afterAll(() => app?.close());

const list = <T>(cmd: string, args: Record<string, unknown> = {}) => server.call<T[]>(cmd, args);

/** The typed texts and what each must store. */
const TYPED = [
  ['430,50', 430.5],
  ['1 200,50', 1200.5],
  ['12,5', 12.5],
] as const;

/** Fills the box with text that is no number, submits, and checks the refusal names the field and nothing was written. */
async function refusesUnread(box: Locator, submit: Locator, caption: string, typed = 'abc') {
  await box.fill(typed);
  expect(await box.getAttribute('aria-invalid')).toBe('true');
  // Edged apart from the other boxes before anything is sent.
  const edge = (el: Element) => getComputedStyle(el).borderTopColor;
  await box.evaluate((el) => (el as HTMLElement).blur());
  expect(await box.evaluate(edge)).not.toBe(
    await page.locator('input.input:not([aria-invalid])').first().evaluate(edge),
  );
  writes.length = 0;
  await submit.click();
  await alertWith(page, `« ${caption} » n'est pas un nombre.`).filter({ hasText: 'Validation' }).waitFor();
  expect(writes).toEqual([]);
  await dismissNotifications(page);
}

describe('amount fields', () => {
  it('are text boxes with the decimal keyboard on every form', async () => {
    await openPage(page, 'Lots');
    await page.getByRole('button', { name: '+ Nouveau lot' }).click();
    const boxes = page.getByTestId('lot-detail').getByLabel('Loyer cible (€)');
    expect(await boxes.getAttribute('type')).toBe('text');
    expect(await boxes.getAttribute('inputmode')).toBe('decimal');
  });

  it('lots form: stores each French text, refuses one that is no number', async () => {
    await openPage(page, 'Lots');
    const detail = page.getByTestId('lot-detail');
    await page.getByRole('button', { name: '+ Nouveau lot' }).click();
    await detail.getByLabel('Référence *').fill('B1');
    await detail.getByLabel('Loyer cible (€)').fill(TYPED[0][0]);
    await detail.getByLabel('Charges (€)').fill(TYPED[1][0]);
    await detail.getByLabel('Surface (m²)').fill(TYPED[2][0]);
    await refusesUnread(
      detail.getByLabel('Charges (€)'),
      detail.getByRole('button', { name: 'Enregistrer' }),
      'Charges (€)',
    );
    await detail.getByLabel('Charges (€)').fill(TYPED[1][0]);
    // Digits mixed with a letter are no amount either: "1O0" is not taken for 10.
    await refusesUnread(
      detail.getByLabel('Loyer cible (€)'),
      detail.getByRole('button', { name: 'Enregistrer' }),
      'Loyer cible (€)',
      '1O0',
    );
    await detail.getByLabel('Loyer cible (€)').fill(TYPED[0][0]);
    await detail.getByRole('button', { name: 'Enregistrer' }).click();
    await alertWith(page, 'Lot créé').waitFor();
    const lot = (await list<Lot>('list_lots', { immeubleId: null })).find((l) => l.reference_code === 'B1')!;
    expect([lot.loyer_cible, lot.charges, lot.surface]).toEqual([430.5, 1200.5, 12.5]);
    // The list shows rent and charges together.
    await page.locator(`tr[data-lot-id="${lot.id}"]`).getByText('1631.00 €').waitFor();
    await dismissNotifications(page);
  });

  it('take a click and the typed figure as that figure, without a leading 0', async () => {
    await openPage(page, 'Lots');
    const detail = page.getByTestId('lot-detail');
    await page.getByTestId('lot-list').getByRole('button', { name: '+ Nouveau lot' }).click();
    await detail.getByLabel('Référence *').fill('Z9');
    // An amount of 0 shows an empty box with "0" as its hint, so the click lands in an empty box.
    for (const [caption, typed] of [
      ['Loyer cible (€)', '600'],
      ['Charges (€)', '50,50'],
    ]) {
      const box = detail.getByLabel(caption);
      expect([await box.inputValue(), await box.getAttribute('placeholder')]).toEqual(['', '0']);
      await box.click();
      await page.keyboard.type(typed);
      expect(await box.inputValue()).toBe(typed);
    }
    await detail.getByRole('button', { name: 'Enregistrer' }).click();
    await alertWith(page, 'Lot créé').waitFor();
    const lot = (await list<Lot>('list_lots', { immeubleId: null })).find((l) => l.reference_code === 'Z9')!;
    expect([lot.loyer_cible, lot.charges]).toEqual([600, 50.5]);
    await dismissNotifications(page);
  });

  it('buildings form: stores each French text, refuses one that is no number', async () => {
    await openPage(page, 'Immeubles');
    await page.locator('tr', { hasText: 'Les Tilleuls' }).click();
    await page
      .getByRole('button', { name: /Modifier/ })
      .first()
      .click();
    const labels = ['Taxe foncière annuelle (€)', 'Assurance PNO annuelle (€)', 'Mensualité emprunt (€)'];
    for (const [i, label] of labels.entries()) await page.getByLabel(label).fill(TYPED[i][0]);
    await refusesUnread(
      page.getByLabel('Apport initial (€)'),
      page.getByRole('button', { name: 'Enregistrer' }),
      'Apport initial (€)',
    );
    await page.getByLabel('Apport initial (€)').fill('');
    await page.getByRole('button', { name: 'Enregistrer' }).click();
    await alertWith(page, 'Immeuble mis à jour').waitFor();
    const stored = (await list<Immeuble>('list_immeubles')).find((b) => b.id === tilleuls)!;
    expect([
      stored.taxe_fonciere_annuelle,
      stored.assurance_pno_annuelle,
      stored.mensualite_emprunt,
      stored.apport_initial,
    ]).toEqual([430.5, 1200.5, 12.5, 0]);
    await dismissNotifications(page);
  });

  it('tenant form: stores each French text, refuses one that is no number', async () => {
    await openPage(page, 'Locataires');
    await page
      .getByRole('button', { name: /Nouveau/ })
      .first()
      .click();
    const form = page.getByTestId('tenant-form');
    await form.getByLabel('Nom *').fill('Lefèvre Anne');
    await form.getByLabel('Loyer (€)').fill(TYPED[0][0]);
    await form.getByLabel('Charges (€)').fill(TYPED[2][0]);
    await form.getByLabel('Aide CAF bailleur').check();
    await form.getByLabel('Montant mensuel CAF (€)').fill(TYPED[1][0]);
    await refusesUnread(
      form.getByLabel('Encours initial (€)'),
      form.getByRole('button', { name: 'Enregistrer' }),
      'Encours initial (€)',
    );
    await form.getByLabel('Encours initial (€)').fill('1.200,50');
    await form.getByRole('button', { name: 'Enregistrer' }).click();
    await alertWith(page, 'Locataire créé').waitFor();
    const tenant = (await list<Locataire>('list_locataires')).find((t) => t.nom === 'Lefèvre Anne')!;
    expect([tenant.loyer, tenant.charges, tenant.caf_fixe, tenant.encours_initial]).toEqual([
      430.5, 12.5, 1200.5, 1200.5,
    ]);
    await page.locator('tr', { hasText: 'Lefèvre Anne' }).getByText('443.00 €').waitFor();
    await dismissNotifications(page);
  });

  it('lease form: stores each French text as the deposit, refuses one that is no number', async () => {
    const tenant = (await list<Locataire>('list_locataires')).find((t) => t.nom === 'Lefèvre Anne')!;
    await page.locator('tr', { hasText: 'Lefèvre Anne' }).click();
    await page.getByRole('tab', { name: 'Bail' }).click();
    const lease = page.getByTestId('lease-form');
    for (const [typed, stored] of TYPED) {
      await page.getByTestId('tab-bail').getByRole('button', { name: '✏️ Modifier' }).click();
      await lease.getByLabel('Dépôt de garantie (€)').fill(typed);
      await lease.getByRole('button', { name: 'Enregistrer' }).click();
      await page.getByTestId('tab-bail').waitFor();
      expect((await server.call<Bail>('get_bail', { locataireId: tenant.id })).depot_garantie).toBe(stored);
    }
    await page.getByTestId('tab-bail').getByRole('button', { name: '✏️ Modifier' }).click();
    await refusesUnread(
      lease.getByLabel('Dépôt de garantie (€)'),
      lease.getByRole('button', { name: 'Enregistrer' }),
      'Dépôt de garantie (€)',
    );
    await lease.getByRole('button', { name: 'Annuler' }).click();
  });

  it('rent entry: stores the tenant share, the CAF share and an expense typed the French way', async () => {
    const anne = (await list<Locataire>('list_locataires')).find((t) => t.nom === 'Lefèvre Anne')!;
    const other = await addTenant(server, { nom: 'Zola Émile', loyer: 500, charges: 0, caf_fixe: 100 });
    await openPage(page, 'Saisie des loyers');
    const saisie = page.getByTestId('saisie-mensuelle');
    const month = saisie.locator('[name=mois]');
    const rows = () => list<LoyerMensuel>('list_loyers', { locataireId: null, mois: null });
    await saisie.locator('[name=locataire]').selectOption(String(anne.id));
    await month.fill('2025-03');
    await saisie.getByLabel('Paiement complet du loyer reçu').uncheck();
    await saisie.locator('[name=montantCaf]').fill(TYPED[0][0]);
    await saisie.locator('[name=montantPartiel]').fill(TYPED[1][0]);
    await refusesUnread(
      saisie.locator('[name=montantCaf]'),
      saisie.getByRole('button', { name: 'Enregistrer le mois' }),
      'Montant CAF',
    );
    await saisie.locator('[name=montantCaf]').fill(TYPED[0][0]);
    await refusesUnread(
      saisie.locator('[name=montantPartiel]'),
      saisie.getByRole('button', { name: 'Enregistrer le mois' }),
      'Montant partiel versé par le locataire',
    );
    await saisie.locator('[name=montantPartiel]').fill(TYPED[1][0]);
    await saisie.getByRole('button', { name: 'Enregistrer le mois' }).click();
    await alertWith(page, 'Loyer enregistré').waitFor();
    const march = (await rows()).find((r) => r.locataire_id === anne.id && r.mois === '2025-03')!;
    expect([march.montant_caf, march.montant_locataire]).toEqual([430.5, 1200.5]);
    await dismissNotifications(page);

    const depenses = page.getByTestId('depenses');
    await depenses.getByLabel('Libellé').fill('Clé perdue');
    await refusesUnread(
      depenses.getByLabel('Montant'),
      depenses.getByRole('button', { name: 'Ajouter dépense' }),
      'Montant',
    );
    await depenses.getByLabel('Montant').fill(TYPED[2][0]);
    await depenses.getByRole('button', { name: 'Ajouter dépense' }).click();
    await alertWith(page, 'Dépense ajoutée').waitFor();
    const lines = await list<Depense>('list_depenses', { locataireId: anne.id, mois: '2025-03' });
    expect(lines.map((l) => [l.label, l.montant])).toEqual([['Clé perdue', 12.5]]);
    await depenses.getByTestId('depense-list').getByText('12.50 €').waitFor();

    // Another tenant's month starts from its own CAF share, not from the text typed before.
    await saisie.locator('[name=locataire]').selectOption(String(other));
    await page.waitForFunction(
      () => (document.querySelector('[name=montantCaf]') as HTMLInputElement | null)?.value === '100,00',
    );
  });
});
