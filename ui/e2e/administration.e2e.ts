// The start-up assistant, the demo data set page and the updates page, each on a fresh database.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Dialog, Page, Route } from 'playwright-core';
import { UPDATE_MANIFEST_URL } from '../pages/misesajour/updateModel';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { snapshot } from './harness';
import { addBuilding, addLot, addTenant, saveLandlord } from './records';

describe('onboarding page', () => {
  let app: App;
  let page: Page;
  beforeAll(async () => {
    app = await openApp();
    page = app.page;
  });
  afterAll(async () => {
    await app?.close();
  });

  const stored = () => app.server.sql('SELECT status, current_step, completed_steps FROM onboarding_session');

  it('starts at "Bailleur" on a new database and records nothing while a step is pending', async () => {
    await openPage(page, 'Onboarding');
    await page.getByTestId('onboarding-current').filter({ hasText: 'Bailleur' }).waitFor();
    expect(await page.getByTestId('onboarding-progress').textContent()).toBe('Progression: 1/7');
    expect(await page.getByTestId('onboarding-badge-welcome').textContent()).toBe('OK');
    expect(await page.getByTestId('onboarding-badge-bailleur').textContent()).toBe('À faire');
    await page.getByText("Renseigner au moins le nom et l'email du bailleur.").first().waitFor();
    await page.getByRole('button', { name: "Valider l'étape suivante" }).click();
    await alertWith(page, 'Pré-requis non rempli: Bailleur.').waitFor();
    expect(stored()).toBe('not_started|welcome|0');
    await snapshot(page, 'onboarding-new');
    await dismissNotifications(page);
  });

  it('"Synchroniser l\'état" records the progress even with a step pending', async () => {
    await page.getByRole('button', { name: "Synchroniser l'état" }).click();
    await alertWith(page, 'État onboarding mis à jour.').waitFor();
    expect(stored()).toBe('in_progress|bailleur|1');
    await dismissNotifications(page);
  });

  it('with every step done records "bail", 7, "completed"', async () => {
    const { server } = app;
    await saveLandlord(server, { email: 'claire.martin@exemple.fr' });
    await server.call('save_smtp_config', {
      config: {
        server: 'smtp.exemple.fr',
        port: 587,
        user: 'claire',
        password: 'motdepasse-essai',
        from_label: 'Claire Martin',
        email_subject: 'Quittance {mois}',
        email_body: 'Bonjour {locataire}',
      },
    });
    const building = await addBuilding(server, { nom: 'Les Tilleuls' });
    const lot = await addLot(server, { immeuble_id: building, reference_code: 'A1' });
    const tenant = await addTenant(server, { nom: 'Élodie Durand', logement: 'A1', lot_id: lot, loyer: 650 });
    const bail = await server.call<Record<string, unknown>>('get_bail', { locataireId: tenant });
    await server.call('save_bail', { bail: { ...bail, date_debut: '2024-09-01' } });

    // The page judges again when it is opened anew.
    await openPage(page, 'Base de démonstration');
    await openPage(page, 'Onboarding');
    await page.getByTestId('onboarding-progress').filter({ hasText: '7/7' }).waitFor();
    expect(await page.getByTestId('onboarding-current').textContent()).toBe('Étape courante: Bail');
    expect(await page.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('100');
    await page.getByRole('button', { name: "Valider l'étape suivante" }).click();
    await alertWith(page, 'Progression onboarding synchronisée.').waitFor();
    expect(stored()).toBe('completed|bail|7');
    expect(Number(server.sql("SELECT COUNT(*) FROM audit_log WHERE entity_type = 'onboarding'"))).toBe(2);
    await page.getByTestId('onboarding-updated').waitFor();
    await snapshot(page, 'onboarding-complete');
  });
});

describe('demo page', () => {
  let app: App;
  let page: Page;
  let answer = true;
  const asked: string[] = [];
  beforeAll(async () => {
    app = await openApp({
      onDialog: (dialog: Dialog) => {
        asked.push(dialog.message());
        void (answer ? dialog.accept() : dialog.dismiss());
      },
    });
    page = app.page;
    await openPage(page, 'Base de démonstration');
  });
  afterAll(async () => {
    await app?.close();
  });

  const tenants = () => Number(app.server.sql('SELECT COUNT(*) FROM locataire'));

  it('calls nothing when either question is cancelled', async () => {
    answer = false;
    await page.getByRole('button', { name: 'Générer dataset démo' }).click();
    await page.getByRole('button', { name: 'Supprimer données de démo' }).click();
    expect(asked).toEqual([
      'Générer un jeu de données de démo pour ce propriétaire ?',
      'Supprimer toutes les données de démo pour ce propriétaire ? Cette action est irréversible.',
    ]);
    expect(tenants()).toBe(0);
    expect(Number(app.server.sql('SELECT COUNT(*) FROM immeuble'))).toBe(0);
    answer = true;
  });

  it('generates, completes on a second run, then removes the data set', async () => {
    await snapshot(page, 'demo');
    await page.getByRole('button', { name: 'Générer dataset démo' }).click();
    await alertWith(page, 'Dataset démo enrichi créé avec succès pour ce propriétaire.').waitFor();
    expect(tenants()).toBe(4);
    await dismissNotifications(page);

    await page.getByRole('button', { name: 'Générer dataset démo' }).click();
    await alertWith(
      page,
      'Données démo déjà existantes : lots manquants complétés (incluant Résidence Paix).',
    ).waitFor();
    expect(tenants()).toBe(4);
    await dismissNotifications(page);

    await page.getByRole('button', { name: 'Supprimer données de démo' }).click();
    await alertWith(page, 'Données démo enrichies supprimées avec succès.').waitFor();
    expect(tenants()).toBe(0);
    await snapshot(page, 'demo-removed');
    await dismissNotifications(page);

    await openPage(page, 'Locataires');
    await page.getByTestId('tenant-table').getByText('Aucun résultat').waitFor();
    expect(await page.getByTestId('tenant-table').locator('tbody tr').count()).toBe(1);
  });

  it('shows the refusal when a user lot stands in a demo building, and enables both buttons again', async () => {
    await openPage(page, 'Base de démonstration');
    await page.getByRole('button', { name: 'Générer dataset démo' }).click();
    await alertWith(page, 'Dataset démo enrichi créé').waitFor();
    await dismissNotifications(page);
    const paix = await app.server.call<Array<{ id: number; nom: string }>>('list_immeubles');
    const building = paix.find((b) => b.nom === 'Demo Residence Paix');
    await addLot(app.server, { immeuble_id: building?.id ?? 0, reference_code: 'Z9' });
    await page.getByRole('button', { name: 'Supprimer données de démo' }).click();
    await alertWith(
      page,
      "Suppression impossible : des données hors démo (lot) dépendent de l'immeuble démo « Demo Residence Paix ». Rien n'a été supprimé.",
    ).waitFor();
    expect(tenants()).toBe(4);
    expect(await page.getByRole('button', { name: 'Supprimer données de démo' }).isEnabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Générer dataset démo' }).isEnabled()).toBe(true);
  });
});

describe('updates page', () => {
  let app: App;
  let page: Page;
  let running = '';
  beforeAll(async () => {
    app = await openApp();
    page = app.page;
    await openPage(page, 'Mises à jour automatiques');
    const line = page.getByTestId('updates-version');
    await line.waitFor();
    running = ((await line.textContent()) ?? '').replace('Version actuelle :', '').trim();
    expect(running).toMatch(/^\d+(\.\d+)*$/);
  });
  afterAll(async () => {
    await app?.close();
  });

  const rows = () => page.getByTestId('updates-table').locator('tbody tr');
  const stored = () =>
    app.server.sql('SELECT from_version, to_version, status FROM app_update_event ORDER BY id DESC LIMIT 1');

  /** Answers the manifest request in the browser, as the update server would. */
  async function serveManifest(handler: (route: Route) => Promise<void>) {
    await page.unroute(UPDATE_MANIFEST_URL);
    await page.route(UPDATE_MANIFEST_URL, handler);
  }
  const manifest = (status: number, body: string) => async (route: Route) =>
    route.fulfill({ status, contentType: 'application/json', headers: { 'access-control-allow-origin': '*' }, body });
  const bump = (version: string, by: number) => {
    const parts = version.split('.').map(Number);
    parts[parts.length - 1] += by;
    return parts.join('.');
  };

  async function check() {
    await dismissNotifications(page);
    const before = await rows().count();
    await page.getByRole('button', { name: 'Vérifier maintenant' }).click();
    return before;
  }

  it('shows an empty log first', async () => {
    expect(await rows().textContent()).toBe('Aucune vérification effectuée');
  });

  it('reads the same version as up to date', async () => {
    await serveManifest(manifest(200, JSON.stringify({ version: running })));
    await check();
    await alertWith(page, 'Vous utilisez la dernière version.').waitFor();
    expect(await page.getByTestId('updates-badge').textContent()).toBe('À jour');
    expect(stored()).toBe(`${running}|${running}|up_to_date`);
    expect(await rows().first().locator('td').nth(2).textContent()).toBe('À jour');
  });

  it('reads a higher version as available', async () => {
    const higher = bump(running, 1);
    await serveManifest(manifest(200, JSON.stringify({ version: higher, notes: 'correctifs' })));
    await check();
    await alertWith(page, `Mise à jour disponible : v${higher}`).waitFor();
    expect(await page.getByTestId('updates-badge').textContent()).toBe(`v${higher} disponible`);
    expect(stored()).toBe(`${running}|${higher}|available`);
    expect(await rows().first().locator('td').nth(2).textContent()).toBe('Mise à jour disponible');
    await snapshot(page, 'updates-available');
  });

  it('reads an older version as up to date', async () => {
    await serveManifest(manifest(200, JSON.stringify({ version: '0.0.1' })));
    await check();
    await alertWith(page, 'Vous utilisez la dernière version.').waitFor();
    expect(await page.getByTestId('updates-badge').textContent()).toBe('À jour');
    expect(stored()).toBe(`${running}|0.0.1|up_to_date`);
  });

  it('records a failing manifest as an error and shows no badge', async () => {
    const cases: Array<[string, (route: Route) => Promise<void>, string]> = [
      ['a 500', manifest(500, JSON.stringify({ version: '99.0.0' })), 'Vérification impossible : HTTP 500'],
      ['not JSON', manifest(200, '<html>maintenance</html>'), 'Vérification impossible : manifeste invalide'],
      [
        'a bad version',
        manifest(200, JSON.stringify({ version: 'v2' })),
        'Vérification impossible : manifeste invalide',
      ],
      [
        'a 6 s delay',
        async (route) => {
          await new Promise((done) => setTimeout(done, 6000));
          await route
            .fulfill({
              status: 200,
              headers: { 'access-control-allow-origin': '*' },
              body: JSON.stringify({ version: '99.0.0' }),
            })
            .catch(() => undefined);
        },
        'Vérification impossible : délai de 5 s dépassé',
      ],
    ];
    for (const [name, handler, message] of cases) {
      await serveManifest(handler);
      const before = await check();
      await alertWith(page, message).waitFor();
      expect(await page.getByTestId('updates-badge').count(), name).toBe(0);
      expect(stored(), name).toBe(`${running}|${running}|error`);
      expect(await rows().count(), name).toBe(before + 1);
      expect(await rows().first().locator('td').nth(2).textContent(), name).toBe('Vérification impossible');
    }
    await snapshot(page, 'updates-errors');
  });
});
