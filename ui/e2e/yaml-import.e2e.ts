import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Locataire, LoyerMensuel } from '../api';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';

let server: Server;
let page: Page;
let app: App;

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
});

afterAll(() => app?.close());

const alert = (text: string) => alertWith(page, text);
const yamlBox = () => page.locator('[data-testid=configuration-page] textarea[name=yamlContent]');

const TENANT_FILE = `CAF_FIXE: 260
CHARGES: 45.5
LOYER: 610
encours_initial: 80
locataire:
  nom: Martin Lefèvre
  codepostal: "06000"
  telephone: 0612345678
loyers:
  2024-02:
    locataire: 300
    caf: CAF_FIXE
    depenses:
      Ménage parties communes: 12.25
  2024-01:
    locataire: 395.5
    caf: CAF_FIXE
`;

describe('YAML import card', () => {
  it('sits after the backup card with its help line, box and buttons', async () => {
    await openPage(page, 'Configuration');
    await page.locator('[data-testid=configuration-page][data-loaded=true]').waitFor();
    const headings = await page.locator('[data-testid=configuration-page] h2').allTextContents();
    const at = headings.indexOf('Import YAML (ancien projet Python)');
    expect(headings[at - 1]).toBe('Sauvegarde et sécurité');
    expect(headings[at + 1]).toBe('A propos de Fenwara');
    expect(await yamlBox().getAttribute('placeholder')).toBe('CAF_FIXE: 260...');
    const card = page.locator('section', { has: page.locator('textarea[name=yamlContent]') });
    expect(await card.textContent()).toContain("Colle le contenu d'un fichier locataire YAML pour l'importer.");
    expect(await card.getByRole('button').allTextContents()).toEqual(['Importer YAML', 'Vider', 'Aide YAML']);
    expect(await yamlBox().evaluate((e) => getComputedStyle(e).fontSize)).toBe('12px');
  });

  it('refuses a blank text without calling the back end', async () => {
    await yamlBox().fill('  \n  ');
    await page.getByRole('button', { name: 'Importer YAML' }).click();
    await alert('Colle un YAML locataire').waitFor();
    expect(await server.call('list_locataires')).toEqual([]);
    await dismissNotifications(page);
  });

  it('shows the reader error and keeps the text for correction', async () => {
    const faulty = 'LOYER: 610\nlocataire:\n  nom: Sans charges\n';
    await yamlBox().fill(faulty);
    await page.getByRole('button', { name: 'Importer YAML' }).click();
    await alert('YAML invalide').waitFor();
    expect(await alert('YAML invalide').textContent()).toContain('missing field `CHARGES`');
    expect(await yamlBox().inputValue()).toBe(faulty);
    expect(await server.call('list_locataires')).toEqual([]);
    await dismissNotifications(page);
  });

  it('imports a tenant file and empties the box', async () => {
    await yamlBox().fill(TENANT_FILE);
    await snapshot(page, 'yaml-import');
    await page.getByRole('button', { name: 'Importer YAML' }).click();
    await alert('Import réussi : Martin Lefèvre (2 mois importés)').waitFor();
    expect(await yamlBox().inputValue()).toBe('');
    const [tenant] = await server.call<Locataire[]>('list_locataires');
    expect(tenant).toMatchObject({
      nom: 'Martin Lefèvre',
      codepostal: '06000',
      telephone: '0612345678',
      caf_fixe: 260,
    });
    await dismissNotifications(page);
  });

  it('"Vider" empties the box', async () => {
    await yamlBox().fill('LOYER: 1');
    await page.getByRole('button', { name: 'Vider' }).click();
    await expect.poll(() => yamlBox().inputValue()).toBe('');
  });

  it('shows the imported months on the rent entry page', async () => {
    await openPage(page, 'Saisie des loyers');
    await page.locator('select[name=locataire] option').first().waitFor({ state: 'attached' });
    const value = async (label: string) =>
      page.locator(`[data-figure="${label}"] [data-testid=figure-value]`).textContent();

    await page.locator('[data-testid=loyers-page] [name=mois]').fill('2024-01');
    await page.waitForFunction(
      () =>
        document.querySelector('[data-figure="Total perçu"] [data-testid=figure-value]')?.textContent === '655.50 €',
    );
    expect(await value('Total dû')).toBe('655.50 €');
    expect(await value('Reste à charge')).toBe('0.00 €');
    expect(await value('Encours cumulé')).toBe('80.00 €');

    await page.locator('[data-testid=loyers-page] [name=mois]').fill('2024-02');
    await page.getByTestId('depense-list').getByText('Ménage parties communes').waitFor();
    await page.waitForFunction(
      () =>
        document.querySelector('[data-figure="Total perçu"] [data-testid=figure-value]')?.textContent === '560.00 €',
    );
    expect(await value('Total dû')).toBe('667.75 €');
    expect(await value('Reste à charge')).toBe('107.75 €');
    expect(await value('Encours cumulé')).toBe('187.75 €');
    expect(await page.locator('[data-testid=loyers-page] [name=montantPartiel]').inputValue()).toBe('300,00');

    const rows = await server.call<LoyerMensuel[]>('list_loyers', { locataireId: null, mois: null });
    expect(rows.map((r) => [r.mois, r.montant_caf, r.encours_cumule])).toEqual([
      ['2024-02', 260, 187.75],
      ['2024-01', 260, 80],
    ]);
  });
});
