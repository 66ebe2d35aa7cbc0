import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';
import { addTenant } from './records';
import { SMTP_PASSWORD, SMTP_USER, startSmtpServer, trustingBundle, type SmtpServer } from './smtpServer';

// The test SMTP server listens on port 587 and its CA is trusted through a private
// mount namespace: both need root.
const asRoot = process.getuid?.() === 0;

let smtp: SmtpServer;
let server: Server;
let app: App;
let page: Page;
let nina: number;
let paul: number;

const mois = '2025-03';

beforeAll(async () => {
  if (!asRoot) return;
  smtp = await startSmtpServer();
  app = await openApp({ wrap: trustingBundle(smtp.bundle) });
  ({ server, page } = app);
  const tenant = (nom: string, email: string) => addTenant(server, { nom, email, loyer: 450, charges: 0 });
  nina = await tenant('Nina Roux', 'nina@example.test');
  paul = await tenant('Paul Petit', '');
  await server.call('save_smtp_config', {
    config: {
      server: smtp.host,
      port: 587,
      user: SMTP_USER,
      password: SMTP_PASSWORD,
      from_label: 'Claire Martin',
      email_subject: '',
      email_body: '',
    },
  });
  await openPage(page, 'Impayés');
});

afterAll(async () => {
  await app?.close();
  await smtp?.stop();
});

const alert = (text: string) => alertWith(page, text);
const button = (name: string) => page.getByTestId('arrears-actions').getByRole('button', { name, exact: true });
const rows = () => page.getByTestId('arrears-row');
const unpaidMonth = (locataire_id: number) =>
  server.call('upsert_loyer', {
    form: {
      locataire_id,
      mois,
      montant_locataire: 0,
      montant_caf: 0,
      paiement_date: null,
      paiement_moyen: null,
      commentaire: null,
    },
  });
const normalSpaces = (text: string | null) => (text ?? '').replace(/[\u00a0\u202f]/g, ' ');

describe.skipIf(!asRoot)('arrears page', () => {
  it('opens on the empty state, whose action synchronises', async () => {
    await page.getByRole('heading', { name: 'Centre des impayés' }).waitFor();
    const empty = page.getByTestId('empty-state');
    await empty.waitFor();
    expect(await empty.textContent()).toContain('Aucun impayé ouvert');
    expect(await empty.textContent()).toContain('Tous les loyers semblent à jour pour le moment.');
    await snapshot(page, 'impayes-empty');

    await empty.getByRole('button', { name: 'Synchroniser depuis loyers' }).click();
    await alert('0 dossier(s) impayés créés.').waitFor();
    expect(await alert('0 dossier(s) impayés créés.').textContent()).toContain('Synchronisation terminée');
    expect(await rows().count()).toBe(0);
    await dismissNotifications(page);
  });

  it('opens a case for an unpaid month, with its severity and its amount in red', async () => {
    await unpaidMonth(nina);
    await button('Synchroniser depuis loyers').click();
    await alert('1 dossier(s) impayés créés.').waitFor();
    await rows().first().waitFor();
    expect(await rows().count()).toBe(1);
    const cells = await rows().first().locator('td').allTextContents();
    expect(cells.slice(0, 4).map(normalSpaces)).toEqual(['Nina Roux', mois, '450,00 €', 'Moyenne']);
    expect(cells[4]).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    const amount = rows().first().locator('td').nth(2);
    const [colour, weight] = await amount.evaluate((el) => [
      getComputedStyle(el).color,
      getComputedStyle(el).fontWeight,
    ]);
    expect(colour).toBe('rgb(220, 38, 38)');
    expect(weight).toBe('700');
    await snapshot(page, 'impayes-case');
    await dismissNotifications(page);
  });

  it('prepares the reminder the case has aged into, the list unchanged', async () => {
    server.sql("UPDATE arrears_case SET open_date = datetime('now', '-16 days')");
    await button('Préparer les relances').click();
    await alert("1 relance(s) en attente d'envoi.").waitFor();
    expect(await alert("1 relance(s) en attente d'envoi.").textContent()).toContain('Relances préparées');
    expect(await rows().count()).toBe(1);
    await dismissNotifications(page);
  });

  it('e-mails the pending reminder to the SMTP server, the button disabled meanwhile', async () => {
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    await page.route('**/invoke/send_arrears_reminder_emails', async (route) => {
      await held;
      await route.continue();
    });
    await button('Envoyer les relances par email').click();
    const busy = button('Envoi en cours…');
    await busy.waitFor();
    expect(await busy.isDisabled()).toBe(true);
    release();
    await alert('1 relance(s) envoyée(s) par email.').waitFor();
    await page.unroute('**/invoke/send_arrears_reminder_emails');
    expect(await alert('1 relance(s) envoyée(s) par email.').textContent()).toContain('Emails envoyés');
    const mails = smtp.messages();
    expect(mails).toHaveLength(1);
    expect(mails[0].to).toBe('nina@example.test');
    expect(mails[0].subject).toBe(`Impayé de loyer – ${mois} – 2e relance (Nina Roux)`);
    expect(mails[0].body).toContain('Montant dû : 450.00 €');
    expect(await button('Envoyer les relances par email').isEnabled()).toBe(true);
    expect(await rows().count()).toBe(1);
    await dismissNotifications(page);
  });

  it('shows a sending that fails for every reminder under "Erreur d\'envoi"', async () => {
    await unpaidMonth(paul);
    await button('Synchroniser depuis loyers').click();
    await alert('1 dossier(s) impayés créés.').waitFor();
    server.sql(`UPDATE arrears_case SET open_date = datetime('now', '-6 days') WHERE locataire_id = ${paul}`);
    await button('Préparer les relances').click();
    await alert("1 relance(s) en attente d'envoi.").waitFor();
    await dismissNotifications(page);

    await button('Envoyer les relances par email').click();
    const failure = alert('Envoi à Paul Petit (mars 2025) impossible : Email du locataire non renseigné');
    await failure.waitFor();
    expect(await failure.textContent()).toContain("Erreur d'envoi");
    expect(smtp.messages()).toHaveLength(1);
    expect(await rows().count()).toBe(2);
    await snapshot(page, 'impayes-error');
  });
});
