import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { dismissNotifications, openApp, openPage, type App } from './app';
import { dayFromToday, makeFile } from './documentFiles';
import { frameState, navigateFrame } from './frameNavigation';
import { snapshot, type Server } from './harness';
import { addBuilding } from './records';

let server: Server;
let page: Page;
let app: App;
const ids = { quote: 0, invoice: 0, insurance: 0 };

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
  const owner = await server.call<number>('get_active_owner_id');
  const building = await addBuilding(server, { nom: 'Les Tilleuls' });
  const work = Number(
    server.sql(`INSERT INTO travaux (immeuble_id, titre) VALUES (${building}, 'Toiture') RETURNING id`),
  );
  const contractor = Number(
    server.sql(`INSERT INTO artisan (nom, owner_id) VALUES ('Plomberie Durand', ${owner}) RETURNING id`),
  );
  const attach = (
    command: string,
    key: string,
    id: number,
    type: string,
    file: string,
    expiration: string | null,
    comment: string | null,
  ) =>
    server.call<number>(command, {
      [key]: id,
      documentType: type,
      sourceFilePath: makeFile(server.home, file),
      originalFilename: null,
      expirationDate: expiration,
      comment,
    });
  ids.quote = await attach('add_work_document', 'workId', work, 'devis', 'Devis toiture.pdf', dayFromToday(10), null);
  ids.invoice = await attach(
    'add_work_document',
    'workId',
    work,
    'facture',
    'Facture devis signé.pdf',
    dayFromToday(-3),
    'Acompte',
  );
  ids.insurance = await attach(
    'add_contractor_document',
    'contractorId',
    contractor,
    'assurance',
    'Attestation RC pro.pdf',
    dayFromToday(200),
    null,
  );
  // Uploads of one second would tie: give the invoice the later time.
  server.sql(`UPDATE work_documents SET uploaded_at = '2025-03-01 10:20:00' WHERE id = ${ids.quote}`);
  server.sql(`UPDATE work_documents SET uploaded_at = '2025-03-02 08:00:00' WHERE id = ${ids.invoice}`);
  await openPage(page, 'Documents');
});

afterAll(() => app?.close());

const rows = () => page.getByTestId('ged-row');
const count = () => page.getByTestId('ged-count');
const scopeFilter = () => page.getByRole('combobox', { name: 'Portée' });
const typeFilter = () => page.getByRole('combobox', { name: 'Type de document' });
const search = () => page.getByPlaceholder('Rechercher…');

async function shownFiles(): Promise<string[]> {
  return rows().locator('td:nth-child(4)').allInnerTexts();
}

async function waitForFiles(files: string[]) {
  await expect.poll(shownFiles).toEqual(files);
}

describe('documents page', () => {
  it('lists contractors first, then works newest first, with dates and badges', async () => {
    await waitForFiles(['Attestation RC pro.pdf', 'Facture devis signé.pdf', 'Devis toiture.pdf']);
    await expect.poll(() => count().innerText()).toBe('3 documents');
    const invoice = rows().nth(1);
    expect(await invoice.locator('td').allInnerTexts()).toEqual([
      'Chantier',
      'Toiture',
      'facture',
      'Facture devis signé.pdf',
      '02/03/2025',
      `${dayFromToday(-3).split('-').reverse().join('/')}Expiré`,
      'Acompte',
    ]);
    expect(await invoice.getAttribute('class')).toContain('bg-red-50');
    expect(await rows().nth(2).locator('td').nth(5).innerText()).toContain('≤ 30 j');
    expect(await rows().nth(0).locator('td').nth(0).innerText()).toBe('Artisan');
    expect(await rows().nth(0).locator('td').nth(5).innerText()).toContain('OK');
    expect(await rows().nth(0).locator('td').nth(6).innerText()).toBe('—');
    await dismissNotifications(page);
    await snapshot(page, 'ged-list');
  });

  it('filters by scope and type through the command, and searches the loaded list', async () => {
    await scopeFilter().selectOption({ label: 'Chantiers uniquement' });
    await waitForFiles(['Facture devis signé.pdf', 'Devis toiture.pdf']);
    await typeFilter().selectOption('facture');
    await waitForFiles(['Facture devis signé.pdf']);
    await expect.poll(() => count().innerText()).toBe('1 document');
    await scopeFilter().selectOption({ label: 'Artisans uniquement' });
    await page.getByText('Aucun document trouvé').waitFor();
    expect(await page.getByText('Aucun document ne correspond aux filtres sélectionnés.').count()).toBe(1);
    await expect.poll(() => count().innerText()).toBe('0 documents');
    await scopeFilter().selectOption({ label: 'Tous (chantiers + artisans)' });
    await typeFilter().selectOption({ label: 'Tous les types' });
    await waitForFiles(['Attestation RC pro.pdf', 'Facture devis signé.pdf', 'Devis toiture.pdf']);

    await search().fill('DEVIS');
    await waitForFiles(['Facture devis signé.pdf', 'Devis toiture.pdf']);
    // A leading blank is searched too: only "devis" after a blank matches.
    await search().fill(' devis');
    await waitForFiles(['Facture devis signé.pdf']);
    await search().fill('   ');
    await waitForFiles(['Attestation RC pro.pdf', 'Facture devis signé.pdf', 'Devis toiture.pdf']);
  });

  it('opens on a focused document, highlights it for 2.2 s and hands the focus back', async () => {
    await openPage(page, 'Corbeille');
    await navigateFrame(page, { page: 'ged', focusGedDocumentId: ids.quote });
    const highlighted = page.locator('[data-testid=ged-row][data-highlighted=true]');
    await highlighted.first().waitFor();
    const started = Date.now();
    // Work and contractor documents are numbered apart: the contractor's document 1 shares the id.
    expect(ids.insurance).toBe(ids.quote);
    expect(await highlighted.locator('td:nth-child(4)').allInnerTexts()).toEqual([
      'Attestation RC pro.pdf',
      'Devis toiture.pdf',
    ]);
    expect(await highlighted.first().getAttribute('class')).toContain('ring-blue');
    await expect.poll(async () => (await frameState(page)).focusGedDocumentId).toBeNull();
    await dismissNotifications(page);
    await snapshot(page, 'ged-focus');
    await expect.poll(() => highlighted.count(), { timeout: 5000 }).toBe(0);
    expect(Date.now() - started).toBeGreaterThan(1500);
  });

  it('empties the filters for a focus request on the open page; an unknown id highlights nothing', async () => {
    await scopeFilter().selectOption({ label: 'Artisans uniquement' });
    await typeFilter().selectOption('assurance');
    await search().fill('rc');
    await waitForFiles(['Attestation RC pro.pdf']);
    await navigateFrame(page, { page: 'ged', focusGedDocumentId: ids.invoice });
    const highlighted = page.locator('[data-testid=ged-row][data-highlighted=true]');
    await highlighted.first().waitFor();
    expect(await highlighted.locator('td:nth-child(4)').allInnerTexts()).toEqual(['Facture devis signé.pdf']);
    expect(await scopeFilter().inputValue()).toBe('');
    expect(await typeFilter().inputValue()).toBe('');
    expect(await search().inputValue()).toBe('');
    await waitForFiles(['Attestation RC pro.pdf', 'Facture devis signé.pdf', 'Devis toiture.pdf']);
    await expect.poll(async () => (await frameState(page)).focusGedDocumentId).toBeNull();

    await expect.poll(() => highlighted.count(), { timeout: 5000 }).toBe(0);

    await navigateFrame(page, { page: 'ged', focusGedDocumentId: 9999 });
    await expect.poll(async () => (await frameState(page)).focusGedDocumentId).toBeNull();
    await waitForFiles(['Attestation RC pro.pdf', 'Facture devis signé.pdf', 'Devis toiture.pdf']);
    expect(await highlighted.count()).toBe(0);
  });
});
