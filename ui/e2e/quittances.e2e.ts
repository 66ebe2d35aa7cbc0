import { existsSync, readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Dialog, Page } from 'playwright-core';
import type { Quittance } from '../api';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';
import { addTenant, saveLandlord } from './records';
import { SMTP_PASSWORD, SMTP_USER, startSmtpServer, trustingBundle, type SmtpServer } from './smtpServer';

// The test SMTP server listens on port 587 and its CA is trusted through a private
// mount namespace: both need root.
const asRoot = process.getuid?.() === 0;

let smtp: SmtpServer;
let server: Server;
let app: App;
let page: Page;
let durand: number;
let sansMail: number;
// What the page's confirm dialogs answer.
let confirmAnswer = true;
const confirmations: string[] = [];

const year = new Date().getFullYear();
const mois = `${year}-02`;

beforeAll(async () => {
  if (!asRoot) return;
  smtp = await startSmtpServer();
  app = await openApp({
    wrap: trustingBundle(smtp.bundle),
    onDialog: (dialog: Dialog) => {
      confirmations.push(dialog.message());
      void (confirmAnswer ? dialog.accept() : dialog.dismiss());
    },
  });
  ({ server, page } = app);

  await saveLandlord(server, { email: SMTP_USER });
  const tenant = (nom: string, email: string) =>
    addTenant(server, {
      nom,
      adresse: '12 rue des Écoles',
      codepostal: '69001',
      ville: 'Lyon',
      logement: 'Appartement 3B',
      email,
      loyer: 650,
      charges: 45.5,
    });
  durand = await tenant('Élodie Durand', 'elodie.durand@example.test');
  sansMail = await tenant('Paul Petit', '');
  for (const id of [durand, sansMail]) {
    await server.call('upsert_loyer', {
      form: {
        locataire_id: id,
        mois,
        montant_locataire: 695.5,
        montant_caf: 0,
        paiement_date: `${year}-02-05`,
        paiement_moyen: 'virement',
        commentaire: null,
      },
    });
  }
  await server.call('save_smtp_config', {
    config: {
      server: smtp.host,
      port: 587,
      user: SMTP_USER,
      password: SMTP_PASSWORD,
      from_label: 'Claire Martin',
      email_subject: 'Quittance {mois} - {locataire}',
      email_body: 'Bonjour {locataire},\nvoici la quittance de {mois}.',
    },
  });
});

afterAll(async () => {
  await app?.close();
  await smtp?.stop();
});

const alert = (text: string) => alertWith(page, text);
const tenantSelect = () => page.getByLabel('Locataire', { exact: true });
const listCard = () => page.getByTestId('quittance-list');
const rowOf = (id: number) => listCard().locator(`tr[data-quittance-id="${id}"]`);
const badgeColours = (id: number) =>
  rowOf(id)
    .getByTestId('etat')
    .evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).color]);
const buttonsOf = async (id: number) => rowOf(id).getByRole('button').allTextContents();

async function receipts(): Promise<Quittance[]> {
  return server.call<Quittance[]>('list_quittances', { locataireId: null, annee: null });
}

async function receiptOf(locataireId: number): Promise<Quittance> {
  const found = (await receipts()).find((q) => q.locataire_id === locataireId);
  if (!found) throw new Error(`no receipt for tenant ${locataireId}`);
  return found;
}

describe.skipIf(!asRoot)('receipts page', () => {
  it('opens on the current year with the empty state and no tenant chosen', async () => {
    await openPage(page, 'Quittances');
    await page.getByTestId('quittance-generate').waitFor();
    await listCard().getByTestId('empty-state').waitFor();
    expect(await listCard().getByTestId('empty-state').textContent()).toContain('Aucune quittance');
    expect(await listCard().getByRole('button', { name: 'Générer une quittance' }).count()).toBe(1);
    expect(await listCard().getByRole('combobox').inputValue()).toBe(String(year));
    expect(await tenantSelect().inputValue()).toBe('');
    const tenants = await server.call<{ nom: string }[]>('list_locataires');
    expect(await tenantSelect().locator('option').allTextContents()).toEqual([
      'Choisir…',
      ...tenants.map((t) => t.nom),
    ]);
    await snapshot(page, 'quittances-empty');
  });

  it('refuses to generate without a tenant and calls nothing', async () => {
    await listCard().getByRole('button', { name: 'Générer une quittance' }).click();
    await alert('Sélectionne un locataire').waitFor();
    expect(await alert('Validation').count()).toBe(1);
    expect(await receipts()).toEqual([]);
    await dismissNotifications(page);
  });

  it('generates the receipt of one tenant for the chosen month', async () => {
    await tenantSelect().selectOption(String(durand));
    await page.getByLabel('Mois', { exact: true }).fill(mois);
    await page.getByRole('button', { name: 'Générer', exact: true }).click();
    await alert('Quittance générée').waitFor();
    const receipt = await receiptOf(durand);
    expect(receipt).toMatchObject({ mois, etat_id: 2, etat_label: 'Validée pour envoi' });
    expect(existsSync(receipt.pdf_path!)).toBe(true);

    await rowOf(receipt.id).waitFor();
    expect(await rowOf(receipt.id).locator('td').first().textContent()).toBe('Élodie Durand');
    expect(await rowOf(receipt.id).getByTestId('etat').getAttribute('class')).toBe('badge-signee');
    expect(await buttonsOf(receipt.id)).toEqual(['PDF', 'Email', 'Supprimer']);
    // The selected tenant narrows the list to its receipts.
    expect(await listCard().locator('tbody tr').count()).toBe(1);
    await dismissNotifications(page);
  });

  it('validates a receipt put back to generated', async () => {
    const receipt = await receiptOf(durand);
    await server.call('set_quittance_state', { id: receipt.id, code: 'GENEREE' });
    await listCard().getByRole('combobox').selectOption('');
    await rowOf(receipt.id).getByRole('button', { name: 'Valider' }).waitFor();
    expect(await rowOf(receipt.id).getByTestId('etat').getAttribute('class')).toBe('badge-generee');
    expect(await badgeColours(receipt.id)).toEqual(['rgb(219, 234, 254)', 'rgb(29, 78, 216)']);
    expect(await buttonsOf(receipt.id)).toEqual(['PDF', 'Valider', 'Supprimer']);
    await snapshot(page, 'quittances-generee');

    await rowOf(receipt.id).getByRole('button', { name: 'Valider' }).click();
    await alert('Quittance marquée prête à envoyer').waitFor();
    await rowOf(receipt.id).getByRole('button', { name: 'Email' }).waitFor();
    expect(await rowOf(receipt.id).getByTestId('etat').textContent()).toBe('Validée pour envoi');
    expect((await receiptOf(durand)).etat_id).toBe(2);
    await dismissNotifications(page);
  });

  it('e-mails the receipt with its PDF to the SMTP server', async () => {
    const receipt = await receiptOf(durand);
    await rowOf(receipt.id).getByRole('button', { name: 'Email' }).click();
    await alert('Email envoyé').waitFor();
    await rowOf(receipt.id).getByRole('button', { name: 'Archiver' }).waitFor();
    expect(await buttonsOf(receipt.id)).toEqual(['PDF', 'Archiver']);
    expect(await rowOf(receipt.id).getByTestId('etat').getAttribute('class')).toBe('badge-envoyee');
    expect(await badgeColours(receipt.id)).toEqual(['rgb(220, 252, 231)', 'rgb(21, 128, 61)']);

    const mails = smtp.messages();
    expect(mails).toHaveLength(1);
    expect(mails[0].to).toBe('elodie.durand@example.test');
    expect(mails[0].subject).toBe(`Quittance février ${year} - Élodie Durand`);
    expect(mails[0].body).toContain(`voici la quittance de février ${year}.`);
    expect(mails[0].attachments).toHaveLength(1);
    expect(mails[0].attachments[0]).toMatchObject({
      filename: basename(receipt.pdf_path!),
      content_type: 'application/pdf',
    });
    expect(readFileSync(mails[0].attachments[0].file).equals(readFileSync(receipt.pdf_path!))).toBe(true);
    await snapshot(page, 'quittances-envoyee');
    await dismissNotifications(page);
  });

  it('archives the sent receipt into the archive folder', async () => {
    const before = await receiptOf(durand);
    await rowOf(before.id).getByRole('button', { name: 'Archiver' }).click();
    await alert('Quittance archivée').waitFor();
    await page.waitForFunction(
      (id) => document.querySelector(`tr[data-quittance-id="${id}"] [data-testid=etat]`)?.textContent === 'Archivée',
      before.id,
    );
    expect(await buttonsOf(before.id)).toEqual(['PDF']);
    expect(await rowOf(before.id).getByTestId('etat').getAttribute('class')).toBe('badge-archivee');
    expect(await badgeColours(before.id)).toEqual(['rgb(229, 231, 235)', 'rgb(75, 85, 99)']);

    const after = await receiptOf(durand);
    expect(after.etat_id).toBe(4);
    const documents = dirname(dirname(before.pdf_path!));
    expect(after.pdf_path).toBe(join(documents, 'archives', String(year), '02', basename(before.pdf_path!)));
    expect(existsSync(after.pdf_path!)).toBe(true);
    expect(existsSync(before.pdf_path!)).toBe(false);
    await dismissNotifications(page);
  });

  it('generates the whole month and reports the batch sending failures as they come', async () => {
    await page.getByLabel('Tous les locataires du mois').check();
    expect(await tenantSelect().count()).toBe(0);
    await page.getByRole('button', { name: 'Générer', exact: true }).click();
    await alert('2 quittance(s) générée(s)').waitFor();
    expect(await alert('Génération terminée').count()).toBe(1);
    await dismissNotifications(page);

    // The hidden tenant choice no longer narrows the list: the month's receipts of every tenant show.
    await listCard().locator('tbody tr').nth(1).waitFor();
    expect(await listCard().locator('tbody tr').count()).toBe(2);
    // Back to one tenant, the choice kept while hidden narrows it again.
    await page.getByLabel('Locataire spécifique').check();
    expect(await tenantSelect().inputValue()).toBe(String(durand));
    await page.waitForFunction(() => document.querySelectorAll('[data-testid=quittance-list] tbody tr').length === 1);
    await tenantSelect().selectOption('');
    await listCard().locator('tbody tr').nth(1).waitFor();

    // Both are ready again; Paul Petit has no address, so one of the two fails.
    confirmAnswer = false;
    await page.getByRole('button', { name: 'Envoyer tous les prêts' }).click();
    expect(confirmations.at(-1)).toBe('Envoyer tous les emails prêts à envoyer ?');
    expect(smtp.messages()).toHaveLength(1);

    confirmAnswer = true;
    await page.getByRole('button', { name: 'Envoyer tous les prêts' }).click();
    const summary = `1 email(s) envoyé(s), 1 échec(s): Envoi à Paul Petit (février ${year}) impossible : Email du locataire non renseigné`;
    await alert(summary).waitFor();
    expect(await alert('Erreur').count()).toBe(1);
    expect(smtp.messages()).toHaveLength(2);
    expect((await receiptOf(durand)).etat_id).toBe(3);
    expect((await receiptOf(sansMail)).etat_id).toBe(2);
    await page.waitForFunction(
      (id) => document.querySelector(`tr[data-quittance-id="${id}"] [data-testid=etat]`)?.textContent === 'Envoyée',
      (await receiptOf(durand)).id,
    );
    await snapshot(page, 'quittances-list');
    await dismissNotifications(page);
  });

  it('answers a batch with nothing ready with a count of zero', async () => {
    const failing = await receiptOf(sansMail);
    await server.call('set_quittance_state', { id: failing.id, code: 'GENEREE' });
    await page.getByRole('button', { name: 'Envoyer tous les prêts' }).click();
    await alert('0 email(s) envoyé(s)').waitFor();
    expect(await alert('Envoi terminé').count()).toBe(1);
    await dismissNotifications(page);
  });

  it('stays usable while a receipt waits on a silent mail server, then reports its deadline', async () => {
    const receipt = await receiptOf(durand);
    await server.call('set_quittance_state', { id: receipt.id, code: 'VALIDEE' });
    // A server that accepts the connection and never says a word.
    await server.call('save_smtp_config', {
      config: {
        server: smtp.host,
        port: 2600,
        user: SMTP_USER,
        password: SMTP_PASSWORD,
        from_label: '',
        email_subject: '',
        email_body: '',
      },
    });
    await listCard().getByRole('combobox').selectOption(String(year));
    await page.getByLabel('Locataire spécifique').check();
    const email = rowOf(receipt.id).getByRole('button', { name: 'Email' });
    await email.click();
    const sending = rowOf(receipt.id).getByRole('button', { name: 'Envoi en cours…' });
    await sending.waitFor();
    expect(await sending.isDisabled()).toBe(true);

    // Meanwhile every other command answers at once, the page's own among them.
    for (let i = 0; i < 3; i++) {
      const started = Date.now();
      expect((await server.call<unknown[]>('list_locataires')).length).toBe(2);
      expect(Date.now() - started).toBeLessThan(1000);
    }
    await server.call('set_quittance_state', { id: (await receiptOf(sansMail)).id, code: 'VALIDEE' });
    await listCard().getByRole('combobox').selectOption('');
    await rowOf((await receiptOf(sansMail)).id)
      .getByRole('button', { name: 'Email' })
      .waitFor({ timeout: 2000 });
    expect(await sending.isVisible()).toBe(true);

    const failure = alert(
      `Envoi à Élodie Durand (février ${year}) impossible : Erreur SMTP : délai de connexion dépassé (15 s)`,
    );
    await failure.waitFor({ timeout: 25_000 });
    expect(await rowOf(receipt.id).getByRole('button', { name: 'Email' }).isEnabled()).toBe(true);
    expect((await receiptOf(durand)).etat_id).toBe(2);
    expect(smtp.messages()).toHaveLength(2);
    await dismissNotifications(page);
    await server.call('save_smtp_config', {
      config: {
        server: smtp.host,
        port: 587,
        user: SMTP_USER,
        password: SMTP_PASSWORD,
        from_label: 'Claire Martin',
        email_subject: 'Quittance {mois} - {locataire}',
        email_body: 'Bonjour {locataire},\nvoici la quittance de {mois}.',
      },
    });
    // Back as the earlier steps left them.
    await server.call('set_quittance_state', { id: receipt.id, code: 'ENVOYEE' });
    await server.call('set_quittance_state', { id: (await receiptOf(sansMail)).id, code: 'GENEREE' });
  });

  it('says when a receipt has no PDF, and deletes only after confirmation', async () => {
    const receipt = await receiptOf(sansMail);
    server.sql(`UPDATE quittance SET pdf_path = NULL WHERE id = ${receipt.id}`);
    await rowOf(receipt.id).getByRole('button', { name: 'PDF' }).click();
    await alert('Aucun PDF lié').waitFor();
    expect(await alert('Document').count()).toBe(1);
    await dismissNotifications(page);

    confirmAnswer = false;
    await rowOf(receipt.id).getByRole('button', { name: 'Supprimer' }).click();
    expect(confirmations.at(-1)).toBe('Supprimer cette quittance ?');
    expect((await receipts()).some((q) => q.id === receipt.id)).toBe(true);

    confirmAnswer = true;
    await rowOf(receipt.id).getByRole('button', { name: 'Supprimer' }).click();
    await alert('Quittance supprimée').waitFor();
    await rowOf(receipt.id).waitFor({ state: 'detached' });
    expect((await receipts()).some((q) => q.id === receipt.id)).toBe(false);
    await dismissNotifications(page);
  });
});

describe.skipIf(!asRoot)("tenant's payment, receipt, document and history tabs", () => {
  const view = () => page.getByTestId('tenant-view');
  const openTab = (label: string) => view().getByRole('tab', { name: label }).click();
  const cellsOf = (row: ReturnType<Page['locator']>) => row.locator('td').allTextContents();

  it('shows the months with what was due and paid, and the month receipt', async () => {
    await server.call('upsert_loyer', {
      form: {
        locataire_id: durand,
        mois: `${year}-03`,
        montant_locataire: 300,
        montant_caf: 0,
        paiement_date: `${year}-03-08`,
        paiement_moyen: 'cheque',
        commentaire: 'Solde en avril',
      },
    });
    const receipt = await receiptOf(durand);
    await openPage(page, 'Locataires');
    await page.locator(`tr[data-tenant-id="${durand}"]`).click();
    await openTab('Paiements');
    const tab = page.getByTestId('tab-paiements');
    await tab.locator('tr[data-mois]').nth(1).waitFor();
    expect(await tab.getByText(`Historique de Élodie Durand`).count()).toBe(1);
    expect(await tab.locator('thead th').allTextContents()).toEqual([
      'Période',
      'Dû',
      'Versé',
      'Reste',
      'Encours',
      'Payé le',
      'Moyen',
      'Com.',
      'Quittance',
    ]);
    const february = tab.locator(`tr[data-mois="${mois}"]`);
    const march = tab.locator(`tr[data-mois="${year}-03"]`);
    expect(await cellsOf(february)).toEqual([
      `Févr. ${year}`,
      '695.50 €',
      '695.50 €',
      'Soldé',
      '0.00 €',
      `05/02/${year}`,
      'Virement',
      '—',
      'Ouvrir',
    ]);
    expect(await february.getByRole('link', { name: 'Ouvrir' }).getAttribute('href')).toBe(
      `file://${receipt.pdf_path}`,
    );
    expect(await cellsOf(march)).toEqual([
      `Mars ${year}`,
      '695.50 €',
      '300.00 €',
      'Partiel',
      '395.50 €',
      `08/03/${year}`,
      'Chèque',
      '📝',
      '—',
    ]);
    expect(await march.getByTitle('Solde en avril').count()).toBe(1);
    for (const [card, value] of [
      ['Total dû', '1391.00 €'],
      ['Total perçu', '995.50 €'],
      ['Reste', '395.50 €'],
      ['Encours', '395.50 €'],
    ]) {
      expect(await tab.locator(`[data-card="${card}"]`).textContent()).toBe(`${card}${value}`);
    }
    await snapshot(page, 'tenant-paiements');

    await tab.getByRole('combobox').selectOption(String(year - 1));
    await tab.getByText(`Aucun paiement enregistré pour ${year - 1}.`).waitFor();
    expect(await tab.locator('[data-card]').count()).toBe(0);
  });

  it('regenerates, sends and archives from the receipts tab', async () => {
    await openTab('Quittances');
    const tab = page.getByTestId('tab-quittances');
    const receipt = await receiptOf(durand);
    const row = tab.locator(`tr[data-quittance-id="${receipt.id}"]`);
    await row.waitFor();
    expect(await row.locator('td').nth(1).textContent()).toBe('Envoyée');

    await row.getByRole('button', { name: 'Régénérer' }).click();
    await alert('Quittance régénérée').waitFor();
    await tab.locator(`tr[data-quittance-id="${receipt.id}"]`).getByText('Validée pour envoi').waitFor();

    await tab.locator(`tr[data-quittance-id="${receipt.id}"]`).getByRole('button', { name: 'Archiver' }).click();
    await alert('Seules les quittances envoyées peuvent être archivées').waitFor();
    await dismissNotifications(page);

    const mailsBefore = smtp.messages().length;
    // The sending held on its way: the button says so meanwhile.
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    await page.route('**/invoke/send_quittance_email', async (route) => {
      await held;
      await route.continue();
    });
    await tab.locator(`tr[data-quittance-id="${receipt.id}"]`).getByRole('button', { name: 'Envoyer' }).click();
    const sending = tab
      .locator(`tr[data-quittance-id="${receipt.id}"]`)
      .getByRole('button', { name: 'Envoi en cours…' });
    await sending.waitFor();
    expect(await sending.isDisabled()).toBe(true);
    release();
    await alert('Quittance envoyée').waitFor();
    await page.unroute('**/invoke/send_quittance_email');
    expect(smtp.messages()).toHaveLength(mailsBefore + 1);
    await tab.locator(`tr[data-quittance-id="${receipt.id}"]`).getByText('Envoyée').waitFor();

    await tab.locator(`tr[data-quittance-id="${receipt.id}"]`).getByRole('button', { name: 'Archiver' }).click();
    await alert('Quittance archivée').waitFor();
    const archived = tab.locator(`tr[data-quittance-id="${receipt.id}"]`);
    await archived.getByText('Archivée').waitFor();
    const after = await receiptOf(durand);
    expect(after.etat_id).toBe(4);
    expect(await cellsOf(archived)).toEqual([
      mois,
      'Archivée',
      formatStored(after.date_gen),
      formatStored(after.date_envoi),
      formatStored(after.date_archivage),
      'OuvrirRégénérerEnvoyerArchiver',
    ]);
    expect(await archived.getByRole('button', { name: 'Archiver' }).isDisabled()).toBe(true);
    expect(await archived.getByRole('button', { name: 'Envoyer' }).isDisabled()).toBe(false);
    await snapshot(page, 'tenant-quittances');
    await dismissNotifications(page);
  });

  it('lists the receipt PDF as a document', async () => {
    await openTab('Documents');
    const tab = page.getByTestId('tab-documents');
    await tab.waitFor();
    const receipt = await receiptOf(durand);
    expect(await tab.locator('[data-card="Documents"]').textContent()).toBe('Documents1');
    expect(await tab.locator('[data-card="Dernier ajout"]').textContent()).toBe(
      `Dernier ajout${formatStored(receipt.date_gen)}`,
    );
    expect(await cellsOf(tab.locator('tbody tr'))).toEqual([
      'Quittance',
      mois,
      formatStored(receipt.date_gen),
      'Archivée',
      'Ouvrir',
    ]);
    await snapshot(page, 'tenant-documents');
  });

  it('shows payments, the generation and the sending as a time line', async () => {
    await openTab('Historique');
    const tab = page.getByTestId('tab-historique');
    await tab.waitFor();
    const receipt = await receiptOf(durand);
    expect(await tab.locator('[data-card="Événements"]').textContent()).toBe('Événements4');
    expect(await tab.locator('[data-card="Paiements"]').textContent()).toBe('Paiements2');
    expect(await tab.locator('[data-card="Quittances"]').textContent()).toBe('Quittances2');
    const ids = await tab
      .locator('li[data-event-id]')
      .evaluateAll((items) => items.map((li) => li.getAttribute('data-event-id')));
    expect(ids.slice(0, 2).sort()).toEqual([`q-gen-${receipt.id}`, `q-send-${receipt.id}`]);
    const payments = (await history()).entries
      .filter((e) => e.paiement_date)
      .map((e) => `pay-${e.id}`)
      .reverse();
    expect(ids.slice(2)).toEqual(payments);
    const march = tab.locator(`li[data-event-id="${payments[0]}"]`);
    // A date alone is midnight UTC, shown in local time.
    const shown = new Intl.DateTimeFormat('fr-FR', { dateStyle: 'short', timeStyle: 'short' }).format(
      new Date(`${year}-03-08`),
    );
    expect(await march.textContent()).toBe(`Paiement enregistréPaiement${shown}${year}-03 • 300.00 € • Chèque`);
    await snapshot(page, 'tenant-historique');
  });

  it('says so when a tenant has nothing yet', async () => {
    const nouveau = await addTenant(server, { nom: 'Zoé Nouvelle', loyer: 500 });
    await openPage(page, 'Saisie des loyers');
    await openPage(page, 'Locataires');
    await page.locator(`tr[data-tenant-id="${nouveau}"]`).click();
    await openTab('Paiements');
    await page.getByTestId('tab-paiements').getByText('Aucun paiement enregistré.').waitFor();
    await openTab('Quittances');
    await page.getByText('Aucune quittance générée pour ce locataire.').waitFor();
    await openTab('Documents');
    await page.getByText('Aucun document disponible pour ce locataire.').waitFor();
    await openTab('Historique');
    await page.getByText('Aucun événement disponible pour ce locataire.').waitFor();
  });
});

/** A stored date or time as the tabs write it: "05/03/2024". */
function formatStored(text: string | null): string {
  if (!text) return '—';
  const [y, m, d] = text.slice(0, 10).split('-');
  return `${d}/${m}/${y}`;
}

async function history(): Promise<{ entries: { id: number; paiement_date: string | null }[] }> {
  return server.call('get_payment_history', { locataireId: durand, annee: null });
}
