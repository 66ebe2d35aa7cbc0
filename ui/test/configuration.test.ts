import { describe, expect, it } from 'vitest';
import {
  initialFields,
  loadConfiguration,
  saveAllConfiguration,
  withChosenDocumentsFolder,
  type ConfigurationFields,
  type LoadClient,
  type SaveClient,
} from '../pages/configuration/configModel';

function recordingClient(failAt?: string) {
  const calls: [string, ...unknown[]][] = [];
  const step =
    (name: string, value: unknown = null) =>
    (...args: unknown[]) => {
      calls.push([name, ...args]);
      return name === failAt ? Promise.reject(`${name} refusé`) : Promise.resolve(value);
    };
  const client: SaveClient = {
    saveBailleur: step('save_bailleur'),
    saveSmtpConfig: step('save_smtp_config'),
    saveDocumentStoragePath: step('save_document_storage_path'),
    saveBackupSettings: step('save_backup_settings'),
    saveUiPathsConfig: step('save_ui_paths_config'),
    saveAppPassword: step('save_app_password'),
    getEffectiveDocumentStoragePath: step('get_effective_document_storage_path', '/docs') as () => Promise<string>,
  };
  return { client, calls, names: () => calls.map((c) => c[0]) };
}

const fields = (patch: Partial<ConfigurationFields> = {}): ConfigurationFields => ({
  ...initialFields(),
  ...patch,
});

const ALL_STEPS = [
  'save_bailleur',
  'save_smtp_config',
  'save_document_storage_path',
  'save_backup_settings',
  'save_ui_paths_config',
  'save_app_password',
  'get_effective_document_storage_path',
];

describe('save-all', () => {
  it('saves every part in order and refreshes the effective folder', async () => {
    const { client, calls, names } = recordingClient();
    const outcome = await saveAllConfiguration(
      fields({
        documentsFolder: '  /d  ',
        backupFolder: '   ',
        reportFolder: ' /r',
        retentionCount: 0,
        autoBackup: true,
      }),
      client,
    );
    expect(outcome).toEqual({ kind: 'saved', effectiveDocumentsFolder: '/docs', passwordStored: false });
    expect(names()).toEqual(ALL_STEPS);
    expect(calls[2]).toEqual(['save_document_storage_path', '/d']);
    expect(calls[3]).toEqual(['save_backup_settings', { auto_enabled: true, retention_count: 1 }]);
    expect(calls[4]).toEqual(['save_ui_paths_config', null, '/r']);
    expect(calls[5]).toEqual(['save_app_password', '']);
  });

  it.each([
    ['save_bailleur', ['save_bailleur']],
    ['save_smtp_config', ['save_bailleur', 'save_smtp_config']],
    ['save_ui_paths_config', ALL_STEPS.slice(0, 5)],
    ['save_app_password', ALL_STEPS.slice(0, 6)],
  ])('stops at the first failure (%s)', async (failing, attempted) => {
    const { client, names } = recordingClient(failing);
    const outcome = await saveAllConfiguration(fields(), client);
    expect(outcome).toEqual({ kind: 'failed', error: `${failing} refusé` });
    expect(names()).toEqual(attempted);
  });

  it.each<[string, Partial<ConfigurationFields>, [string, ...unknown[]] | null, boolean]>([
    [
      'protection off removes the password',
      { passwordProtected: false, newPassword: 'typed', passwordStored: true },
      ['save_app_password', ''],
      false,
    ],
    [
      'a typed password goes with its blanks',
      { passwordProtected: true, newPassword: ' s3cret ' },
      ['save_app_password', ' s3cret '],
      true,
    ],
    [
      'a blank field keeps the stored password',
      { passwordProtected: true, newPassword: '  ', passwordStored: true },
      null,
      true,
    ],
  ])('%s', async (_name, patch, passwordCall, stored) => {
    const { client, calls } = recordingClient();
    const outcome = await saveAllConfiguration(fields(patch), client);
    expect(outcome).toMatchObject({ kind: 'saved', passwordStored: stored });
    expect(calls.filter((c) => c[0] === 'save_app_password')).toEqual(passwordCall ? [passwordCall] : []);
  });

  it('refuses protection without any password before writing anything', async () => {
    const { client, calls } = recordingClient();
    const outcome = await saveAllConfiguration(
      fields({ passwordProtected: true, newPassword: ' ', passwordStored: false }),
      client,
    );
    expect(outcome).toEqual({ kind: 'refused', message: 'Saisissez un mot de passe.' });
    expect(calls).toEqual([]);
  });

  it('sends the SMTP record with its seven fields only', async () => {
    const { client, calls } = recordingClient();
    await saveAllConfiguration(fields({ smtpPasswordSet: true }), client);
    expect(Object.keys(calls[1][1] as object)).toEqual([
      'server',
      'port',
      'user',
      'password',
      'from_label',
      'email_subject',
      'email_body',
    ]);
  });
});

describe('load', () => {
  const loadClient = (patch: Partial<Record<keyof LoadClient, () => Promise<unknown>>> = {}): LoadClient => ({
    getBailleur: () => Promise.resolve(null),
    getSmtpConfig: () =>
      Promise.resolve({
        server: 'smtp.x',
        port: 587,
        user: 'u',
        password: '',
        from_label: '',
        email_subject: '',
        email_body: '',
        password_set: true,
      }),
    getDocumentStoragePath: () => Promise.resolve(null),
    getEffectiveDocumentStoragePath: () => Promise.resolve('/home/u/Documents/Fenwara'),
    getBackupSettings: () => Promise.resolve({ auto_enabled: true, retention_count: 0 }),
    isAppPasswordEnabled: () => Promise.resolve(true),
    getUiPathsConfig: () => Promise.resolve({ backup_dir: null, report_dir: '/r' }),
    ...(patch as Partial<LoadClient>),
  });

  it('fills the fields from the seven answers', async () => {
    const loaded = await loadConfiguration(loadClient());
    expect(loaded).toEqual({
      bailleur: initialFields().bailleur,
      smtp: { server: 'smtp.x', port: 587, user: 'u', password: '', from_label: '', email_subject: '', email_body: '' },
      smtpPasswordSet: true,
      documentsFolder: '',
      effectiveDocumentsFolder: '/home/u/Documents/Fenwara',
      autoBackup: true,
      retentionCount: 10,
      backupFolder: '',
      reportFolder: '/r',
      passwordProtected: true,
      passwordStored: true,
    });
  });

  it('fails as a whole when one read fails', async () => {
    await expect(
      loadConfiguration(loadClient({ getUiPathsConfig: () => Promise.reject('disque absent') })),
    ).rejects.toBe('disque absent');
  });
});

describe('documents folder choice', () => {
  it('fills the empty report and backup folders only', () => {
    const next = withChosenDocumentsFolder(fields({ reportFolder: '', backupFolder: '/b' }), '/chosen');
    expect([next.documentsFolder, next.reportFolder, next.backupFolder]).toEqual(['/chosen', '/chosen', '/b']);
  });
});
