import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { alertWith, openPage } from './app';
import { launchBrowser, snapshot, startServer, type Browser, type Server } from './harness';

let browser: Browser;
let page: Page;

beforeAll(async () => {
  browser = await launchBrowser();
  page = browser.page;
});

afterAll(async () => {
  await browser?.close();
});

/** A fresh database for each group of cases. */
function withServer(): () => Server {
  let server: Server;
  beforeAll(async () => {
    server = await startServer();
    await page.goto(server.url);
    await page.getByTestId('app-shell').waitFor();
  });
  afterAll(async () => {
    await server?.stop();
  });
  return () => server;
}

async function openAudit() {
  const admin = page.locator('[data-testid=sidebar] section[data-group=admin]');
  if ((await admin.getAttribute('data-open')) !== 'true') await admin.locator('> button').click();
  await page.locator('[data-testid=sidebar] nav').getByRole('button', { name: "Journal d'audit", exact: true }).click();
}

const alert = (text: string) => alertWith(page, text);

describe('owners page', () => {
  const server = withServer();

  it('lists the owners with the active one marked', async () => {
    await openPage(page, 'Gestion multi-structures');
    const rows = page.getByTestId('owner-list').locator('li');
    await rows.first().waitFor();
    expect(await rows.count()).toBe(1);
    expect(await rows.first().getAttribute('data-active')).toBe('true');
    expect(await rows.first().getByRole('button').textContent()).toBe('Actif');
  });

  it('refuses a blank name without calling the back end', async () => {
    await page.getByLabel('Nom').fill('   ');
    await page.getByRole('button', { name: 'Créer' }).click();
    await alert('Le nom du bailleur est obligatoire.').waitFor();
    expect(await server().call<unknown[]>('list_owners')).toHaveLength(1);
  });

  it('creates an owner with its name as typed and empties the form', async () => {
    await page.getByLabel('Nom').fill(' SCI Les Tilleuls ');
    await page.getByLabel('Type').selectOption('sci');
    await page.getByLabel('Email').fill('sci@tilleuls.fr');
    await page.getByRole('button', { name: 'Créer' }).click();
    await alert('Bailleur enregistré.').waitFor();
    const owners = await server().call<{ id: number; name: string; legal_type: string }[]>('list_owners');
    const created = owners.find((o) => o.legal_type === 'sci')!;
    expect(created.name).toBe(' SCI Les Tilleuls ');
    expect(await page.getByLabel('Nom').inputValue()).toBe('');
    expect(await page.getByLabel('Type').inputValue()).toBe('particulier');
    const row = page.locator(`li[data-owner-id="${created.id}"]`);
    expect(await row.textContent()).toContain('sci - sci@tilleuls.fr');
    await snapshot(page, 'owners');
  });

  it('activates an owner without reloading the list', async () => {
    const owners = await server().call<{ id: number; legal_type: string }[]>('list_owners');
    const target = owners.find((o) => o.legal_type === 'sci')!;
    await page.locator(`li[data-owner-id="${target.id}"]`).getByRole('button', { name: 'Activer' }).click();
    await alert('Contexte bailleur actif mis à jour.').waitFor();
    expect(await page.locator(`li[data-owner-id="${target.id}"]`).getAttribute('data-active')).toBe('true');
    expect(await page.locator('li[data-active=true]').count()).toBe(1);
    expect(await server().call('get_active_owner_id')).toBe(target.id);
  });
});

describe('trash page', () => {
  const server = withServer();

  it('restores and purges entries', async () => {
    server().sql("INSERT INTO immeuble (id, nom) VALUES (41, 'Les Tilleuls'), (42, 'Le Moulin')");
    await server().call('soft_delete_entity', { entityType: 'immeuble', entityId: 41, reason: 'Essai' });
    await server().call('soft_delete_entity', { entityType: 'immeuble', entityId: 42 });

    await openPage(page, 'Corbeille');
    const rows = page.getByTestId('trash-table').locator('tbody tr[data-trash-id]');
    await rows.nth(1).waitFor();
    expect(await rows.count()).toBe(2);
    const cells = await page
      .getByTestId('trash-table')
      .locator('tbody tr')
      .evaluateAll((trs) =>
        trs.map((tr) =>
          Array.from(tr.querySelectorAll('td'))
            .slice(0, 2)
            .concat(Array.from(tr.querySelectorAll('td')).slice(3, 4))
            .map((td) => td.textContent),
        ),
      );
    expect(cells).toEqual(
      expect.arrayContaining([
        ['immeuble', '41', 'Essai'],
        ['immeuble', '42', '-'],
      ]),
    );
    await snapshot(page, 'trash');

    const restored = page.locator('tr', { hasText: 'Essai' });
    await restored.getByRole('button', { name: 'Restaurer' }).click();
    await alert('Élément restauré.').waitFor();
    expect(server().sql('SELECT deleted_at IS NULL FROM immeuble WHERE id = 41')).toBe('1');
    expect(await rows.count()).toBe(2);

    // The id cell itself: a deletion time can hold "42" as well.
    const purged = rows.filter({ has: page.getByRole('cell', { name: '42', exact: true }) });
    await purged.getByRole('button', { name: 'Purger' }).click();
    await alert('Élément purgé.').waitFor();
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid=trash-table] tbody tr[data-trash-id]').length === 1,
    );
  });

  it('shows an empty trash', async () => {
    for (const entry of await server().call<{ id: number }[]>('list_trash_entries')) {
      await server().call('purge_trash_entry', { trashId: entry.id });
    }
    await openPage(page, 'Gestion multi-structures');
    await openPage(page, 'Corbeille');
    await page.getByText('Corbeille vide').waitFor();
  });
});

describe('audit page', () => {
  const server = withServer();

  it('pages, filters and badges the journal of the active owner', async () => {
    const owner = await server().call<number>('get_active_owner_id');
    server().sql(`
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 51)
      INSERT INTO audit_log (timestamp, owner_id, action, entity_type, entity_label, details)
      SELECT printf('2100-03-05 10:%02d:00', i), ${owner}, 'UPDATE', 'bailleur', 'Bailleur', '' FROM n;
      INSERT INTO audit_log (timestamp, owner_id, action, entity_type, entity_label, details) VALUES
        ('2100-03-06 14:07:09', ${owner}, 'AUTH_FAIL', 'security', 'app_unlock', 'fail_count=1,remaining_before_lock=1'),
        ('2100-03-06 15:00:00', ${owner}, 'SOFT_DELETE', 'lot', '', ''),
        ('2100-03-06 16:00:00', ${owner}, 'VALIDEE', 'quittance', 'Durand / 2024-03', '');`);
    const total = (await server().call<{ total: number }>('get_audit_log', {})).total;
    expect(total).toBeGreaterThanOrEqual(54);

    await openAudit();
    const count = page.getByTestId('audit-count');
    await page.waitForFunction(
      (t) => document.querySelector('[data-testid=audit-count]')?.textContent === `${t} entrées`,
      total,
    );
    await page.getByText(`Page 1 / ${Math.ceil(total / 50)}`).waitFor();
    const rows = page.getByTestId('audit-table').locator('tbody tr[data-audit-id]');
    expect(await rows.count()).toBe(50);

    const newest = await rows.first().locator('td').allTextContents();
    expect(newest.slice(0, 4)).toEqual(['06/03/2100 16:00', 'VALIDEE', 'Quittance', 'Durand / 2024-03']);
    const lot = await page.locator('tr', { hasText: 'SOFT_DELETE' }).locator('td').allTextContents();
    expect(lot).toEqual(['06/03/2100 15:00', 'SOFT_DELETE', 'lot', '—', '—']);
    await snapshot(page, 'audit');

    await page.getByRole('button', { name: 'Suivant →' }).click();
    await page.getByText(`Page 2 / ${Math.ceil(total / 50)}`).waitFor();
    await page.waitForFunction(
      (n) => document.querySelectorAll('[data-testid=audit-table] tbody tr[data-audit-id]').length === n,
      Math.min(50, total - 50),
    );
    expect(await page.getByRole('button', { name: '← Précédent' }).isEnabled()).toBe(true);

    await page.getByLabel('Type').selectOption('security');
    await page.waitForFunction(() => document.querySelector('[data-testid=audit-count]')?.textContent === '1 entrée');
    expect(await page.getByTestId('audit-paging').count()).toBe(0);
    expect(await rows.first().locator('td').allTextContents()).toEqual([
      '06/03/2100 14:07',
      'Échec auth',
      'Sécurité',
      'Déverrouillage application',
      'fail_count=1,remaining_before_lock=1',
    ]);

    await page.getByLabel('Type').selectOption('bailleur');
    await page.waitForFunction(() => document.querySelector('[data-testid=audit-count]')?.textContent === '51 entrées');
    await page.getByText('Page 1 / 2').waitFor();

    await page.getByLabel('Type').selectOption('loyer');
    await page.getByText('Aucune entrée dans le journal').waitFor();
    expect(await count.textContent()).toBe('0 entrées');

    server().sql(
      `INSERT INTO audit_log (owner_id, action, entity_type, entity_label, details) VALUES (${owner}, 'CREATE', 'loyer', 'Mars', '')`,
    );
    await page.getByRole('button', { name: 'Actualiser' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid=audit-count]')?.textContent === '1 entrée');
  });
});
