import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { monthText } from '../shell/dateText';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant } from './records';

let app: App;
let page: Page;
let server: Server;
let lotA1: number;

interface StoredTenant {
  id: number;
  nom: string;
  logement: string;
  lot_id: number | null;
  email: string;
  loyer: number;
  charges: number;
  caf_fixe: number | null;
}

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
  const immeubleId = await addBuilding(server, { nom: 'Les Tilleuls', adresse: '3 rue des Tilleuls' });
  const lot = (reference_code: string) => ({
    immeuble_id: immeubleId,
    reference_code,
    type_lot: 'appartement',
    surface: 40,
    pieces: 2,
    dpe: 'C',
    loyer_cible: 650,
    charges: 50,
  });
  lotA1 = await addLot(server, lot('A1'));
  await addLot(server, lot('A2'));
});

afterAll(() => app?.close());

const alert = (text: string) => alertWith(page, text);
const tenants = () => server.call<StoredTenant[]>('list_locataires');
const form = () => page.getByTestId('tenant-form');
const lotChoice = () => form().getByLabel('Lot associé');
const lotOptions = () => lotChoice().locator('option').allTextContents();
const line = (label: string) => page.locator(`[data-row="${label}"] dd`);

/** A local calendar day as stored, `months` from today. */
function localDay(months: number): string {
  const d = new Date();
  d.setMonth(d.getMonth() + months);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

describe('tenants page', () => {
  it('opens on the invitation and an empty list', async () => {
    await openPage(page, 'Locataires');
    await page.getByTestId('tenant-empty').getByText('Sélectionnez un locataire').waitFor();
    await page.getByTestId('tenant-table').getByText('Aucun résultat').waitFor();
  });

  it('refuses a blank name without sending it', async () => {
    await page.getByRole('button', { name: '+ Nouveau locataire' }).click();
    await form().getByText('Nouveau locataire').waitFor();
    await form().getByLabel('Nom *').fill('   ');
    await form().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Le nom du locataire est obligatoire').waitFor();
    expect(await tenants()).toEqual([]);
  });

  it('creates a tenant on a free lot, the lot label filling the dwelling', async () => {
    expect(await lotOptions()).toEqual(['Aucun lot', 'Les Tilleuls • A1', 'Les Tilleuls • A2']);
    await form().getByLabel('Nom *').fill('Durand Claire');
    await form().getByLabel('Ville').fill('Lyon');
    await lotChoice().selectOption({ label: 'Les Tilleuls • A1' });
    expect(await form().getByLabel('Complément logement (optionnel)').inputValue()).toBe('Les Tilleuls • A1');
    await form().getByLabel('Email').fill('claire@durand.fr');
    await form().getByLabel('Loyer (€)').fill('650.5');
    await form().getByLabel('Charges (€)').fill('49.5');
    await form().getByLabel('Aide CAF bailleur').check();
    await form().getByLabel('Montant mensuel CAF (€)').fill('120');
    await snapshot(page, 'locataires-form');
    await form().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Locataire créé').waitFor();

    const [stored] = await tenants();
    expect(stored).toMatchObject({
      nom: 'Durand Claire',
      logement: 'Les Tilleuls • A1',
      lot_id: lotA1,
      loyer: 650.5,
      charges: 49.5,
      caf_fixe: 120,
    });
    // The new tenant is selected, on its identity tab.
    await page.getByTestId('tenant-name').getByText('Durand Claire').waitFor();
    expect(await page.locator('[role=tab][aria-selected=true]').textContent()).toBe('Identité');
    expect(await page.getByTestId('tenancy-status').textContent()).toBe('Actif');
    expect(await page.locator('[data-figure="Total mensuel"]').textContent()).toContain('700.00 €');
    expect(await line('Lot associé').textContent()).toBe('Les Tilleuls • A1');
    expect(await line('Aide logement bailleur').textContent()).toBe('120.00 €');
    const row = page.locator(`tr[data-tenant-id="${stored.id}"]`);
    expect(await row.getAttribute('data-selected')).toBe('true');
    expect(await row.locator('td').allTextContents()).toEqual([
      'Durand Claire',
      'Les Tilleuls • A1',
      'Lyon',
      '700.00 €',
      'claire@durand.fr',
      'Supprimer',
    ]);
  });

  it('no longer offers a taken lot to a new tenant, and keeps a typed dwelling', async () => {
    await page.getByRole('button', { name: '+ Nouveau', exact: true }).click();
    expect(await lotOptions()).toEqual(['Aucun lot', 'Les Tilleuls • A2']);
    await form().getByLabel('Complément logement (optionnel)').fill('Studio sur cour');
    await lotChoice().selectOption({ label: 'Les Tilleuls • A2' });
    expect(await form().getByLabel('Complément logement (optionnel)').inputValue()).toBe('Studio sur cour');
    await form().getByRole('button', { name: 'Annuler' }).click();
    await page.getByTestId('tenant-empty').waitFor();
    expect(await tenants()).toHaveLength(1);
  });

  it('edits the tenant, its own lot still offered', async () => {
    await page.locator('tr', { hasText: 'Durand Claire' }).click();
    await page.getByTestId('tenant-view').getByRole('button', { name: '✏️ Modifier' }).click();
    await form().getByText('Modifier — Durand Claire').waitFor();
    expect(await lotOptions()).toEqual(['Aucun lot', 'Les Tilleuls • A1', 'Les Tilleuls • A2']);
    expect(await lotChoice().inputValue()).toBe(String(lotA1));
    await form().getByLabel('Email').fill('c.durand@mail.fr');
    await form().getByLabel('Loyer (€)').fill('680');
    await form().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Locataire mis à jour').waitFor();
    await page.getByTestId('tenant-view').waitFor();
    expect(await line('Email').textContent()).toBe('c.durand@mail.fr');
    const [stored] = await tenants();
    expect(stored).toMatchObject({ email: 'c.durand@mail.fr', loyer: 680, lot_id: lotA1, caf_fixe: 120 });
  });

  it('fills and saves the lease, refusing months that are not whole', async () => {
    const [stored] = await tenants();
    await page.getByRole('tab', { name: 'Bail' }).click();
    await page.getByText('Aucune information de bail renseignée.').waitFor();
    await page.getByTestId('tab-bail').getByRole('button', { name: '✏️ Modifier' }).click();
    const lease = page.getByTestId('lease-form');
    await lease.getByLabel('Type de bail').fill('Habitation vide');
    await lease.getByLabel('Date de début').fill('2024-09-01');
    await lease.getByLabel('Date de fin').fill(localDay(2));
    await lease.getByLabel('Durée (mois)').fill('2,5');
    await lease.getByLabel('Dépôt de garantie (€)').fill('1300,50');
    await lease.getByLabel('Nom').fill('Durand Paul');
    await lease.getByLabel('Notes').fill('Clé de la cave remise.\nBoîte aux lettres n° 4');
    await lease.getByRole('button', { name: 'Enregistrer' }).click();
    await alert('La durée doit être un nombre entier de mois.').waitFor();
    expect((await server.call<{ id: number | null }>('get_bail', { locataireId: stored.id })).id).toBeNull();

    await lease.getByLabel('Durée (mois)').fill('36');
    await lease.getByLabel('Préavis (mois)').fill('1.5');
    await lease.getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Le préavis doit être un nombre entier de mois.').waitFor();
    await lease.getByLabel('Préavis (mois)').fill('3');
    await lease.getByLabel('Révision annuelle').check();
    await lease.getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Bail enregistré').waitFor();

    expect(await server.call('get_bail', { locataireId: stored.id })).toMatchObject({
      locataire_id: stored.id,
      type_bail: 'Habitation vide',
      date_debut: '2024-09-01',
      date_fin: localDay(2),
      duree_mois: 36,
      depot_garantie: 1300.5,
      preavis_mois: 3,
      revision_annuelle: true,
      garant_nom: 'Durand Paul',
      garant_email: null,
      indice_irl_reference: null,
      notes: 'Clé de la cave remise.\nBoîte aux lettres n° 4',
    });
    expect(await line('Durée').textContent()).toBe('36 mois');
    expect(await line('Dépôt de garantie').textContent()).toBe('1300.50 €');
    expect(await line('Révision annuelle').textContent()).toBe('Oui');
    expect(await page.getByText('Aucune information de bail renseignée.').count()).toBe(0);
    await snapshot(page, 'locataires-bail');
  });

  it('shows the notice and the end of a tenancy from the lease', async () => {
    const otherId = await addTenant(server, {
      nom: 'Albert Noé',
      adresse: '9 quai Sud',
      codepostal: '69002',
      ville: 'Lyon',
      loyer: 400,
      charges: 20,
      encours_initial: 35,
    });
    await server.call('save_bail', {
      bail: {
        locataire_id: otherId,
        date_fin: localDay(-1),
        depot_garantie: 0,
        revision_annuelle: false,
        preavis_mois: 3,
      },
    });
    for (const [mois, paid, date] of [
      ['2025-01', 300, '2025-01-06'],
      ['2025-02', 0, null],
    ] as const) {
      await server.call('upsert_loyer', {
        form: {
          locataire_id: otherId,
          mois,
          montant_locataire: paid,
          montant_caf: 0,
          paiement_date: date,
          paiement_moyen: null,
          commentaire: null,
        },
      });
    }
    await openPage(page, 'Gestion multi-structures');
    await openPage(page, 'Locataires');
    await page.locator('tr', { hasText: 'Albert Noé' }).click();
    await page.getByTestId('tenancy-status').getByText('Parti').waitFor();
    // 35 owed at the start, then 420 due each month, 300 paid in January.
    await page.locator('[data-figure="Encours actuel"]').getByText('575.00 €').waitFor();
    expect(await page.locator('[data-figure="Dernier paiement"]').textContent()).toContain('06/01/2025');
    expect(await line('Lot associé').textContent()).toBe('—');
    expect(await line("Date d'entrée").textContent()).toBe('01/01/2025');
    expect(await line('Encours initial').textContent()).toBe('35.00 €');

    // The lease saved above ends within its three months' notice.
    await page.locator('tr', { hasText: 'Durand Claire' }).click();
    await page.getByTestId('tenancy-status').getByText('Préavis').waitFor();
    expect(await page.locator('[data-figure="Dépôt de garantie"]').textContent()).toContain('1300.50 €');

    await page.getByLabel('Immeuble', { exact: true }).selectOption({ label: 'Sans lot associé' });
    expect(
      await page.getByTestId('tenant-table').locator('tbody tr').locator('td:first-child').allTextContents(),
    ).toEqual(['Albert Noé']);
    await page.getByLabel('Immeuble', { exact: true }).selectOption({ label: 'Les Tilleuls' });
    await page.getByPlaceholder('Rechercher…').fill('c.durand');
    expect(
      await page.getByTestId('tenant-table').locator('tbody tr').locator('td:first-child').allTextContents(),
    ).toEqual(['Durand Claire']);
    await page.getByPlaceholder('Rechercher…').fill('');
    await page.getByLabel('Immeuble', { exact: true }).selectOption({ label: 'Tous les immeubles' });
    await snapshot(page, 'locataires');
  });

  it('applies a new rent from the month the form asks for, earlier months keeping theirs', async () => {
    await dismissNotifications(page);
    await page.locator('tr', { hasText: 'Albert Noé' }).click();
    await page.getByTestId('tenant-name').getByText('Albert Noé').waitFor();
    await page.getByTestId('tenant-view').getByRole('button', { name: '✏️ Modifier' }).click();
    await form().getByText('Modifier — Albert Noé').waitFor();
    const appliesFrom = form().getByLabel('Appliquer à partir du mois');
    // Asked only once the rent or the charges change; the current month until chosen.
    await form().getByLabel('Email').fill('albert@noe.fr');
    expect(await appliesFrom.count()).toBe(0);
    await form().getByLabel('Loyer (€)').fill('450');
    expect(await appliesFrom.inputValue()).toBe(monthText(localDay(0).slice(0, 7)));
    await appliesFrom.fill('2025-02');
    await form().getByRole('button', { name: 'Enregistrer' }).click();
    await alert('Locataire mis à jour').waitFor();
    const albert = (await tenants()).find((t) => t.nom === 'Albert Noé')!;
    expect(albert.loyer).toBe(450);
    const months = await server.call<{ mois: string; loyer_du: number; total_du: number }[]>('list_loyers', {
      locataireId: albert.id,
    });
    expect(months.map((m) => [m.mois, m.loyer_du, m.total_du])).toEqual([
      ['2025-02', 450, 470],
      ['2025-01', 400, 420],
    ]);
    // 35 at the start, 120 left in January, 470 in February.
    await page.locator('[data-figure="Encours actuel"]').getByText('625.00 €').waitFor();
    await page.locator('tr', { hasText: 'Durand Claire' }).click();
    await page.getByTestId('tenant-name').getByText('Durand Claire').waitFor();
  });

  it('opens the lot of a tenant, whose occupancy links back to the tenant', async () => {
    const durand = (await tenants()).find((t) => t.nom === 'Durand Claire')!;
    await page.getByRole('tab', { name: 'Identité' }).click();
    await line('Lot associé').getByRole('button', { name: 'Les Tilleuls • A1' }).click();
    await page.waitForFunction(
      () => document.querySelector('[data-testid=page-content]')?.getAttribute('data-page') === 'lots',
    );
    const current = page
      .getByRole('button', { name: 'Durand Claire' })
      .or(page.getByRole('link', { name: 'Durand Claire' }));
    await current.first().click();
    await page.waitForFunction(
      () => document.querySelector('[data-testid=page-content]')?.getAttribute('data-page') === 'locataires',
    );
    await page.getByTestId('tenant-name').getByText('Durand Claire').waitFor();
    expect(await page.locator(`tr[data-tenant-id="${durand.id}"]`).getAttribute('data-selected')).toBe('true');
  });

  it('deletes the selected tenant and frees its lot', async () => {
    await openPage(page, 'Locataires');
    await page.locator('tr', { hasText: 'Durand Claire' }).click();
    await page.getByTestId('tenant-name').getByText('Durand Claire').waitFor();
    page.once('dialog', (dialog) => {
      expect(dialog.message()).toBe('Supprimer ce locataire ?');
      void dialog.accept();
    });
    await page.locator('tr', { hasText: 'Durand Claire' }).getByRole('button', { name: 'Supprimer' }).click();
    await alert('Locataire supprimé').waitFor();
    await page.getByTestId('tenant-empty').waitFor();
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid=tenant-table] tbody tr[data-tenant-id]').length === 1,
    );
    expect((await tenants()).map((t) => t.nom)).toEqual(['Albert Noé']);
    expect(server.sql("SELECT reason FROM trash_entry WHERE entity_type = 'locataire'")).toBe(
      'Suppression depuis Locataires',
    );

    await page.getByRole('button', { name: '+ Nouveau', exact: true }).click();
    expect(await lotOptions()).toEqual(['Aucun lot', 'Les Tilleuls • A1', 'Les Tilleuls • A2']);
  });
});
