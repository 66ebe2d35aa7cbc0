import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { BailOption, ContractDocument } from '../api';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { dayFromToday, makeFile } from './documentFiles';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant } from './records';

let server: Server;
let page: Page;
let app: App;
let pickerAnswer: string | null = null;

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
  // The native file picker answers what the test chose.
  await page.route('**/invoke/select_file', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(pickerAnswer) }),
  );
  await openPage(page, 'Documents et échéances');
});

afterAll(() => app?.close());

const select = (name: string) => page.locator(`select[name=${name}]`);
const input = (name: string) => page.locator(`input[name=${name}]`);
const register = () => page.getByTestId('register');
const alerts = () => page.getByTestId('alerts');

async function reopen() {
  await openPage(page, 'Corbeille');
  await openPage(page, 'Documents et échéances');
}

describe('contract documents page', () => {
  it('without a lease offers no entity and refuses to add', async () => {
    await register().getByText('Aucun document contractuel').waitFor();
    await alerts().getByText('Aucune alerte').waitFor();
    expect(await select('entityId').locator('option').allInnerTexts()).toEqual(['Aucune entité disponible']);
    expect(await select('horizon').inputValue()).toBe('90');
    await input('sourcePath').fill('/tmp/bail.pdf');
    await page.getByRole('button', { name: 'Ajouter', exact: true }).click();
    await alertWith(page, 'Entité et fichier obligatoires.').waitFor();
    expect(await server.call<ContractDocument[]>('list_contract_documents', {})).toEqual([]);
    await dismissNotifications(page);
  });

  it('adds a chosen file to a lease under the default title, and alerts on its expiry', async () => {
    const building = await addBuilding(server, { nom: 'Les Tilleuls', adresse: '4 avenue des Tilleuls' });
    const lot = await addLot(server, { immeuble_id: building, reference_code: 'A1' });
    const tenant = await addTenant(server, { nom: 'Jeanne Martin', lot_id: lot, logement: 'A1' });
    await server.call('save_bail', {
      bail: {
        id: null,
        locataire_id: tenant,
        type_bail: 'vide',
        date_debut: '2023-09-01',
        date_fin: null,
        date_revision_anniversaire: null,
        indice_irl_reference: null,
        duree_mois: 36,
        depot_garantie: 600,
        caution: null,
        revision_annuelle: true,
        preavis_mois: 3,
        garant_nom: null,
        garant_email: null,
        garant_telephone: null,
        notes: null,
      },
    });
    const [lease] = await server.call<BailOption[]>('list_bail_options');
    await reopen();
    await expect.poll(() => select('entityId').inputValue()).toBe(String(lease.bail_id));
    expect(await select('entityId').locator('option').allInnerTexts()).toEqual([
      'Jeanne Martin - Les Tilleuls • A1 (2023-09-01)',
    ]);

    pickerAnswer = makeFile(server.home, 'bail signé.pdf');
    await page.getByRole('button', { name: 'Choisir', exact: true }).click();
    await expect.poll(() => input('sourcePath').inputValue()).toBe(pickerAnswer);
    await input('expiration').fill(dayFromToday(12));
    await page.getByRole('button', { name: 'Ajouter', exact: true }).click();
    await alertWith(page, 'Document ajouté.').waitFor();

    const title = `contrat bail ${lease.bail_id}`;
    const item = register().getByTestId('register-item');
    await expect
      .poll(() => item.locator('p').allInnerTexts())
      .toEqual([
        title,
        `Bail #${lease.bail_id} - contrat`,
        `Expiration: ${dayFromToday(12).split('-').reverse().join('/')}`,
      ]);
    expect(await page.getByTestId('register-count').innerText()).toBe('1 document(s) affiché(s)');
    await alerts().getByText('Expire dans 12 jour(s)').waitFor();
    expect(await alerts().getByTestId('alert-item').locator('p').first().innerText()).toBe(title);
    // The form keeps the entity and the type, and empties the rest.
    expect(await input('title').inputValue()).toBe('');
    expect(await input('sourcePath').inputValue()).toBe('');
    expect(await input('expiration').inputValue()).toBe('');
    expect(await input('docType').inputValue()).toBe('contrat');
    const [stored] = await server.call<ContractDocument[]>('list_contract_documents', {});
    expect(stored.title).toBe(title);
    expect(stored.file_path).toMatch(new RegExp(`/contract_documents/bail_${lease.bail_id}/\\d{17}_bail signé\\.pdf$`));

    // The register's filter and search work on the loaded list.
    await select('registerFilter').selectOption('lot');
    await register().getByText('Aucun document contractuel').waitFor();
    await select('registerFilter').selectOption('all');
    await input('registerSearch').fill(`BAIL ${lease.bail_id}`);
    await expect.poll(() => item.count()).toBe(1);
    await input('registerSearch').fill('');
    await dismissNotifications(page);
    await snapshot(page, 'contrats');
  });

  it('changes the alert horizon', async () => {
    const [lease] = await server.call<BailOption[]>('list_bail_options');
    await server.call('add_contract_document', {
      entityType: 'bail',
      entityId: lease.bail_id,
      docType: 'assurance',
      title: 'Assurance habitation',
      sourceFilePath: makeFile(server.home, 'assurance.pdf'),
      expirationDate: dayFromToday(45),
      comment: null,
    });
    await server.call('add_contract_document', {
      entityType: 'bail',
      entityId: lease.bail_id,
      docType: 'diagnostic',
      title: 'Ancien diagnostic',
      sourceFilePath: makeFile(server.home, 'dpe.pdf'),
      expirationDate: dayFromToday(-3),
      comment: null,
    });
    await reopen();
    const texts = () => alerts().getByTestId('alert-item').allInnerTexts();
    await expect.poll(async () => (await texts()).length).toBe(3);
    expect((await texts())[0]).toContain('Expiré depuis 3 jour(s)');
    expect((await texts())[2]).toContain('Expire dans 45 jour(s)');
    await select('horizon').selectOption('30');
    await expect.poll(async () => (await texts()).length).toBe(2);
    await select('horizon').selectOption('60');
    await expect.poll(async () => (await texts()).length).toBe(3);
    await expect.poll(() => page.getByTestId('register-count').innerText()).toBe('3 document(s) affiché(s)');
  });
});
