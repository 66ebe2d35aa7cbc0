import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { alertWith, openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';
import { CLEAR_SMTP_PASSWORD_QUESTION } from '../pages/configuration/configModel';

let server: Server;
let page: Page;
let app: App;

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
});

afterAll(() => app?.close());

const input = (name: string) => page.locator(`[data-testid=configuration-page] [name="${name}"]`);
const saveButtons = () => page.getByRole('button', { name: 'Enregistrer configuration' });
const alert = (text: string) => alertWith(page, text);

const openConfiguration = () => openPage(page, 'Configuration');

async function waitLoaded() {
  await page.locator('[data-testid=configuration-page][data-loaded=true]').waitFor();
}

describe('configuration page', () => {
  it('loads the stored settings of a fresh installation', async () => {
    await openConfiguration();
    await waitLoaded();
    expect(await input('smtp.port').inputValue()).toBe('465');
    expect(await input('smtp.email_subject').inputValue()).toBe('');
    expect(await input('retentionCount').inputValue()).toBe('10');
    expect(await input('passwordProtected').isChecked()).toBe(false);
    expect(await page.getByTestId('effective-documents-folder').textContent()).toContain(server.home);
    expect(await page.getByTestId('about-version').textContent()).toBe('Version: 1.0.0');
    for (const button of await saveButtons().all()) expect(await button.isEnabled()).toBe(true);
    await snapshot(page, 'configuration');
  });

  it('refuses protection without a password and writes nothing', async () => {
    await input('bailleur.nom').fill('Jeanne Martin');
    await input('passwordProtected').check();
    await input('newPassword').fill('   ');
    await saveButtons().first().click();
    await alert('Saisissez un mot de passe.').waitFor();
    expect(await page.getByRole('alert').filter({ hasText: 'Validation' }).count()).toBe(1);
    expect((await server.call<{ nom: string }>('get_bailleur')).nom).toBe('');
  });

  it('saves everything in one go', async () => {
    const documents = join(server.home, 'Mes documents');
    await input('bailleur.email').fill('jeanne@exemple.fr');
    await input('smtp.server').fill('smtp.exemple.fr');
    await input('smtp.port').fill('587');
    await input('smtp.user').fill('jeanne');
    await input('smtp.password').fill('motdepasse-smtp');
    await input('smtp.email_subject').fill('Quittance {mois}');
    await input('smtp.email_body').fill('Bonjour {locataire},\n\nCordialement');
    await input('documentsFolder').fill(`  ${documents}  `);
    await input('autoBackup').check();
    await input('retentionCount').fill('0');
    await input('backupFolder').fill('   ');
    await input('newPassword').fill(' ouvre-toi ');
    await saveButtons().nth(2).click();
    await alert('Configuration enregistrée').waitFor();
    await page.waitForFunction(
      (path) =>
        document.querySelector('[data-testid=effective-documents-folder]')?.textContent ===
        `Dossier effectif : ${path}`,
      documents,
    );

    expect(await server.call('get_bailleur')).toMatchObject({ nom: 'Jeanne Martin', email: 'jeanne@exemple.fr' });
    expect(await server.call('get_smtp_config')).toMatchObject({
      server: 'smtp.exemple.fr',
      port: 587,
      user: 'jeanne',
      email_subject: 'Quittance {mois}',
      email_body: 'Bonjour {locataire},\n\nCordialement',
      password_set: true,
    });
    expect(await server.call('get_document_storage_path')).toBe(documents);
    expect(await server.call('get_backup_settings')).toEqual({ auto_enabled: true, retention_count: 1 });
    expect(await server.call('get_ui_paths_config')).toEqual({ backup_dir: null, report_dir: null });
    expect(await server.call('is_app_password_enabled')).toBe(true);
  });

  it('shows the saved settings at the next opening, the passwords left out', async () => {
    await page.reload();
    await page.getByTestId('lock-screen').waitFor();
    await page.getByLabel('Mot de passe', { exact: true }).fill(' ouvre-toi ');
    await page.getByRole('button', { name: 'Déverrouiller' }).click();
    await page.getByTestId('app-shell').waitFor();
    await openConfiguration();
    await waitLoaded();
    expect(await input('bailleur.nom').inputValue()).toBe('Jeanne Martin');
    expect(await input('smtp.port').inputValue()).toBe('587');
    expect(await input('smtp.password').inputValue()).toBe('');
    expect(await input('smtp.password').getAttribute('placeholder')).toBe('(inchangé)');
    expect(await input('passwordProtected').isChecked()).toBe(true);
    expect(await input('newPassword').inputValue()).toBe('');
    expect(await input('retentionCount').inputValue()).toBe('1');
  });

  it('keeps the stored SMTP password when its field stays empty, and removes protection when unchecked', async () => {
    await input('passwordProtected').uncheck();
    await saveButtons().first().click();
    await alert('Configuration enregistrée').waitFor();
    expect(await server.call('is_app_password_enabled')).toBe(false);
    expect(await server.call('get_smtp_config')).toMatchObject({ password_set: true });
  });

  it('clears the stored SMTP password only once the question is accepted', async () => {
    const clear = page.getByRole('button', { name: 'Effacer le mot de passe enregistré' });
    const questions: string[] = [];
    page.once('dialog', (dialog) => {
      questions.push(dialog.message());
      void dialog.dismiss();
    });
    await clear.click();
    expect(questions).toEqual([CLEAR_SMTP_PASSWORD_QUESTION]);
    expect(await server.call('get_smtp_config')).toMatchObject({ password_set: true });

    page.once('dialog', (dialog) => void dialog.accept());
    await clear.click();
    await alert('Mot de passe SMTP effacé').waitFor();
    expect(await server.call('get_smtp_config')).toMatchObject({
      password_set: false,
      server: 'smtp.exemple.fr',
      port: 587,
    });
    await clear.waitFor({ state: 'detached' });
    expect(await input('smtp.password').getAttribute('placeholder')).not.toBe('(inchangé)');
  });

  it('makes a backup into the default folder', async () => {
    await page.getByRole('button', { name: 'Créer une sauvegarde' }).click();
    await alert('Sauvegarde créée').waitFor();
    const shown = await page.getByTestId('last-backup').textContent();
    expect(shown).toMatch(/^Dernière sauvegarde : .*fenwara_backup_\d{8}_\d{6}\.db$/);
  });

  it('keeps the save buttons disabled after a failed load', async () => {
    await server.call('save_document_storage_path', { path: '/dev/null/impossible' });
    await openPage(page, 'Corbeille');
    await openConfiguration();
    await page.getByRole('alert').filter({ hasText: 'Erreur' }).first().waitFor();
    expect(await page.getByTestId('configuration-page').getAttribute('data-loaded')).toBe('false');
    for (const button of await saveButtons().all()) expect(await button.isDisabled()).toBe(true);
    expect(await input('smtp.port').inputValue()).toBe('465');
    await snapshot(page, 'configuration-load-failed');
  });
});
