import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { monthKey } from '../shell/format';
import { openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant, saveLandlord } from './records';

let app: App;
let page: Page;
let server: Server;

const now = new Date();
const mois = monthKey(now);
const previous = monthKey(new Date(now.getFullYear(), now.getMonth() - 1, 1));
const today = `${mois}-${String(now.getDate()).padStart(2, '0')}`;

beforeAll(async () => {
  app = await openApp();
  ({ page, server } = app);
});

afterAll(() => app?.close());

const dashboard = () => page.getByTestId('dashboard');
const section = (title: string) => dashboard().locator(`section[data-section="${title}"]`);
const card = (label: string) => dashboard().locator(`[data-card="${label}"]`);
const value = (label: string) => card(label).locator('[data-value]').textContent();
const lineOf = (panel: string, label: string) =>
  dashboard().locator(`[data-panel="${panel}"] [data-line="${label}"] span`).nth(1);
const textOf = async (label: string) => (await card(label).textContent())?.replace(/\u202f|\u00a0/g, ' ');
const colour = (locator: ReturnType<Page['locator']>) => locator.evaluate((el) => getComputedStyle(el).color);
const search = () =>
  page.getByPlaceholder("Rechercher dans toute l'application (locataires, immeubles, lots, documents, travaux...)");
const euros = (text: string | null) => text?.replace(/\u202f|\u00a0/g, ' ');

const GREEN = 'rgb(22, 163, 74)'; // text-green-600
const RED = 'rgb(220, 38, 38)'; // text-red-600
const GREY = 'rgb(107, 114, 128)'; // text-gray-500

async function reopenDashboardOnError() {
  await openPage(page, 'Immeubles');
  await openPage(page, 'Tableau de bord');
  await page.getByTestId('dashboard-error').waitFor();
}

/** Leaves the dashboard and comes back, so that it opens afresh. */
async function reopenDashboard() {
  await openPage(page, 'Immeubles');
  await openPage(page, 'Tableau de bord');
  await dashboard().waitFor();
}

describe('dashboard', () => {
  it('shows every section and the empty panel while there is no tenant', async () => {
    await dashboard().waitFor();
    expect(await dashboard().locator('section[data-section] > h3').allTextContents()).toEqual([
      'Pilotage',
      'Locatif',
      'Finance',
      'Patrimoine',
      'Travaux',
    ]);
    const empty = page.getByTestId('dashboard-no-tenants');
    expect(await empty.textContent()).toContain('Aucun locataire enregistré.');
    expect(await empty.textContent()).toContain('Commencez par ajouter vos locataires dans la section "Locataires".');
    // The panel comes after the sections.
    const below = await empty.evaluate((el) => {
      const last = document.querySelector('section[data-section="Travaux"]');
      return !!last && (last.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
    });
    expect(below).toBe(true);
    expect(await value('Occupation')).toBe('0.0%');
    expect(await card('Occupation').textContent()).toContain('0 / 0 lots occupés sur 0 immeuble');
    expect(await page.getByTestId('dashboard-refreshed').textContent()).toMatch(
      /^Dernière mise à jour : \d\d\/\d\d\/\d{4} \d\d:\d\d$/,
    );
  });

  it('shows the month made through the commands in the five sections', async () => {
    const tilleuls = await addBuilding(server, {
      nom: 'Les Tilleuls',
      adresse: '12 rue des Lilas',
      taxe_fonciere_annuelle: 1200,
      assurance_pno_annuelle: 240,
      charges_non_recuperables_annuelles: 360,
      mensualite_emprunt: 500,
    });
    const a101 = await addLot(server, { immeuble_id: tilleuls, reference_code: 'A-101', statut: 'loue' });
    const a102 = await addLot(server, { immeuble_id: tilleuls, reference_code: 'A-102', statut: 'loue' });
    await addLot(server, { immeuble_id: tilleuls, reference_code: 'A-103', statut: 'vacant' });
    const dupont = await addTenant(server, {
      nom: 'Martin Dupont',
      ville: 'Lyon',
      lot_id: a101,
      loyer: 700,
      charges: 50,
    });
    const bernard = await addTenant(server, {
      nom: 'Sophie Bernard',
      ville: 'Lyon',
      lot_id: a102,
      loyer: 550,
      charges: 30,
    });
    const pay = (locataire_id: number, month: string, amount: number) =>
      server.call('upsert_loyer', {
        form: {
          locataire_id,
          mois: month,
          montant_locataire: amount,
          montant_caf: 0,
          paiement_date: `${month}-05`,
          paiement_moyen: 'virement',
          commentaire: null,
        },
      });
    await saveLandlord(server);
    await pay(dupont, previous, 750);
    await pay(bernard, previous, 480);
    await pay(dupont, mois, 750);
    await server.call('generate_quittance', { locataireId: dupont, mois });
    const work = (fields: Record<string, unknown>) =>
      server.call<number>('save_travaux', {
        form: {
          id: null,
          immeuble_id: tilleuls,
          lot_id: null,
          artisan_id: null,
          description: '',
          categorie: '',
          priority: 'normal',
          date_debut: null,
          date_fin_reelle: null,
          notes: '',
          ...fields,
        },
      });
    await work({
      titre: 'Toiture',
      statut: 'en_cours',
      date_fin_prevue: '2020-01-31',
      cout_prevu: 2000,
      cout_reel: 2500,
    });
    await work({
      titre: 'Peinture',
      statut: 'termine',
      date_fin_prevue: today,
      date_fin_reelle: today,
      cout_prevu: 1000,
      cout_reel: 800,
    });

    await reopenDashboard();
    expect(await page.getByTestId('dashboard-no-tenants').count()).toBe(0);

    // Pilotage: revenue 1330 against 1230 received last month; charges 650 a month.
    expect(await lineOf('Évolution vs mois précédent', 'Revenus').textContent()).toBe('+8.1 %');
    expect(await colour(lineOf('Évolution vs mois précédent', 'Revenus'))).toBe(GREEN);
    expect(await lineOf('Évolution vs mois précédent', 'Cash-flow').textContent()).toBe('+17.2 %');
    expect(await lineOf('Évolution vs mois précédent', 'Charges').textContent()).toBe('stable');
    expect(await colour(lineOf('Évolution vs mois précédent', 'Charges'))).toBe(GREY);
    expect(euros(await lineOf('Projection annuelle', 'Cash-flow projeté').textContent())).toBe('8 160 €');
    expect(euros(await lineOf('Projection annuelle', 'Travaux restants').textContent())).toBe('0 €');
    expect(await lineOf('Alertes synthèse', 'Chantiers en retard').textContent()).toBe('1');
    expect(await lineOf('Alertes synthèse', 'Quittances à envoyer').textContent()).toBe('1');
    expect(await lineOf('Alertes synthèse', 'Loyers impayés').textContent()).toBe('1');
    expect(await colour(lineOf('Alertes synthèse', 'Loyers impayés'))).toBe(RED);
    expect(
      await dashboard().locator('[data-panel="Évolution vs mois précédent"] [role=img]').getAttribute('aria-label'),
    ).toContain('Base de calcul: Revenus du mois précédent');

    // Locatif: 750 of 1330 received.
    expect(await value("Taux d'encaissement du mois")).toBe('56.4%');
    expect(await textOf("Taux d'encaissement du mois")).toContain('750 € perçus / 1 330 € dus');
    expect(await card("Taux d'encaissement du mois").getAttribute('data-highlight')).toBe('warning');
    expect(euros(await value('À percevoir ce mois'))).toBe('580 €');
    expect(await colour(card('À percevoir ce mois').locator('[data-value]'))).toBe(RED);
    expect(await value('Locataires sans paiement')).toBe('1');
    expect(await value('Quittances à valider')).toBe('0');
    expect(await value('Quittances à envoyer')).toBe('1');

    // Finance.
    expect(euros(await value('Revenus locatifs mensuels'))).toBe('1 330 €');
    expect(euros(await value('Charges + emprunts mensuels'))).toBe('650 €');
    expect(euros(await value('Cash-flow mensuel avant impôt'))).toBe('680 €');
    expect(await card('Cash-flow mensuel avant impôt').getAttribute('data-highlight')).toBe('info');
    expect(euros(await value('Cash-flow annuel avant impôt'))).toBe('8 160 €');

    // Patrimoine.
    expect(await value('Occupation')).toBe('66.7%');
    expect(await card('Occupation').textContent()).toContain('2 / 3 lots occupés sur 1 immeuble');
    expect(await card('Occupation').textContent()).not.toContain('immeubles');
    expect(await card('Occupation').getAttribute('data-highlight')).toBe('warning');

    // Travaux: 3300 spent of 3000 planned.
    expect(euros(await value('Dépenses travaux (mois)'))).toBe('800 €');
    expect(await value('Travaux en retard')).toBe('1');
    expect(await card('Travaux en retard').getAttribute('data-highlight')).toBe('critical');
    expect(euros(await value('Écart travaux réel/prévu'))).toBe('300 €');
    expect(await value('Avancement travaux')).toBe('50.0%');
    expect(await value('Budget travaux consommé')).toBe('110.0%');
    expect(await card('Budget travaux consommé').locator('[data-bar]').getAttribute('data-bar')).toBe('100');
    expect(await card('Budget travaux consommé').getAttribute('data-highlight')).toBe('critical');
    expect(await section('Locatif').locator('[data-card]').count()).toBe(5);
    await snapshot(page, 'dashboard-figures');
    await section('Travaux').scrollIntoViewIfNeeded();
    await snapshot(page, 'dashboard-works');
  });

  it('opens the page of a card', async () => {
    await card('Locataires sans paiement').click();
    await page.locator('[data-testid=page-content][data-page="loyers"]').waitFor();
    await openPage(page, 'Tableau de bord');
    await card('Occupation').click();
    await page.locator('[data-testid=page-content][data-page="immeubles"]').waitFor();
    await openPage(page, 'Tableau de bord');
    await dashboard().waitFor();
  });

  it('finds a tenant and opens it on the tenants page', async () => {
    await search().fill('   ');
    expect(await page.getByTestId('dashboard-search-results').count()).toBe(0);
    await search().fill('zzz');
    await page.getByTestId('dashboard-search-results').getByText('Aucun résultat').waitFor();
    await search().fill('dupont');
    const results = page.getByTestId('dashboard-search-results');
    await results.locator('[data-result^="locataire-"]').first().waitFor();
    expect(await results.locator('[data-result]').allTextContents()).toEqual(['Martin DupontLocataire • Lyon']);
    await search().press('Enter');
    await page.locator('[data-testid=page-content][data-page="locataires"]').waitFor();
    const [tenant] = (await server.call<{ id: number; nom: string }[]>('list_locataires')).filter(
      (t) => t.nom === 'Martin Dupont',
    );
    await page.locator(`tr[data-tenant-id="${tenant.id}"][data-selected=true]`).waitFor();

    await openPage(page, 'Tableau de bord');
    expect(await search().inputValue()).toBe('');
    await search().fill('a-10');
    await page.getByTestId('dashboard-search-results').locator('[data-result^="lot-"]').first().waitFor();
    expect(await page.getByTestId('dashboard-search-results').locator('[data-result]').count()).toBe(3);
  });

  it('shows a failing figure as an error in place of the page, and comes back on a later refresh', async () => {
    server.sql('ALTER TABLE travaux RENAME COLUMN cout_prevu TO cout_prevu_ailleurs');
    await reopenDashboardOnError();
    const error = page.getByTestId('dashboard-error');
    expect(await error.textContent()).toMatch(/^Erreur : no such column: .*cout_prevu/);
    expect(await colour(error)).toBe(RED);
    expect(await search().count()).toBe(0);
    server.sql('ALTER TABLE travaux RENAME COLUMN cout_prevu_ailleurs TO cout_prevu');
    // The next tick, 10 s after the opening, brings the figures back.
    await dashboard().waitFor({ timeout: 15_000 });
    expect(await page.getByTestId('dashboard-error').count()).toBe(0);
  });
});
