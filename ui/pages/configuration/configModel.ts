// The configuration page's fields, its load and its save-all, apart from the drawing.
import type { BackupSettings, Bailleur, SmtpConfig, SmtpConfigView, UiPathsConfig } from '../../api';

export interface ConfigurationFields {
  bailleur: Bailleur;
  smtp: SmtpConfig;
  /** A password is stored: the field then stays empty and an empty field keeps it. */
  smtpPasswordSet: boolean;
  documentsFolder: string;
  effectiveDocumentsFolder: string;
  autoBackup: boolean;
  retentionCount: number;
  backupFolder: string;
  lastBackupPath: string;
  passwordProtected: boolean;
  /** Whether an application password is stored, as last loaded or saved. */
  passwordStored: boolean;
  newPassword: string;
  reportFolder: string;
  version: string;
}

export const DEFAULT_VERSION = '1.0.0';

/** Asked before the stored SMTP password is erased. */
export const CLEAR_SMTP_PASSWORD_QUESTION =
  'Effacer le mot de passe SMTP enregistré ? Les autres réglages SMTP affichés sont enregistrés en même temps.';

export const blankBailleur = (): Bailleur => ({
  id: 0,
  nom: '',
  societe: '',
  adresse: '',
  codepostal: '',
  ville: '',
  siret: '',
  email: '',
  telephone: '',
  signature_path: '',
});

export const defaultSmtp = (): SmtpConfig => ({
  server: '',
  port: 465,
  user: '',
  password: '',
  from_label: '',
  email_subject: 'Quittance de loyer - {mois}',
  email_body:
    'Bonjour {locataire},\n\nVeuillez trouver ci-joint votre quittance de loyer du mois de {mois}.\n\nCordialement',
});

export function initialFields(): ConfigurationFields {
  return {
    bailleur: blankBailleur(),
    smtp: defaultSmtp(),
    smtpPasswordSet: false,
    documentsFolder: '',
    effectiveDocumentsFolder: '',
    autoBackup: false,
    retentionCount: 10,
    backupFolder: '',
    lastBackupPath: '',
    passwordProtected: false,
    passwordStored: false,
    newPassword: '',
    reportFolder: '',
    version: DEFAULT_VERSION,
  };
}

/** Blanks trimmed; null when nothing is left. */
export function trimmedOrNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

/** At least one copy is kept; a missing or zero count means the default of ten. */
export function keptBackups(count: number | null | undefined): number {
  return Math.max(1, count ? count : 10);
}

export interface LoadClient {
  getBailleur(): Promise<Bailleur | null>;
  getSmtpConfig(): Promise<SmtpConfigView>;
  getDocumentStoragePath(): Promise<string | null>;
  getEffectiveDocumentStoragePath(): Promise<string>;
  getBackupSettings(): Promise<BackupSettings>;
  isAppPasswordEnabled(): Promise<boolean>;
  getUiPathsConfig(): Promise<UiPathsConfig>;
}

export type LoadedFields = Pick<
  ConfigurationFields,
  | 'bailleur'
  | 'smtp'
  | 'smtpPasswordSet'
  | 'documentsFolder'
  | 'effectiveDocumentsFolder'
  | 'autoBackup'
  | 'retentionCount'
  | 'backupFolder'
  | 'reportFolder'
  | 'passwordProtected'
  | 'passwordStored'
>;

/** Five reads together, then two; the fields change only when all seven answered. */
export async function loadConfiguration(client: LoadClient): Promise<LoadedFields> {
  const [bailleur, smtp, customFolder, effectiveFolder, backup] = await Promise.all([
    client.getBailleur(),
    client.getSmtpConfig(),
    client.getDocumentStoragePath(),
    client.getEffectiveDocumentStoragePath(),
    client.getBackupSettings(),
  ]);
  const [passwordEnabled, paths] = await Promise.all([client.isAppPasswordEnabled(), client.getUiPathsConfig()]);
  const { password_set: passwordSet, ...smtpFields } = smtp;
  return {
    bailleur: { ...blankBailleur(), ...(bailleur ?? {}) },
    smtp: { ...defaultSmtp(), ...smtpFields, password: '' },
    smtpPasswordSet: Boolean(passwordSet),
    documentsFolder: customFolder ?? '',
    effectiveDocumentsFolder: effectiveFolder,
    autoBackup: backup.auto_enabled,
    retentionCount: keptBackups(backup.retention_count),
    backupFolder: paths.backup_dir ?? '',
    reportFolder: paths.report_dir ?? '',
    passwordProtected: passwordEnabled,
    passwordStored: passwordEnabled,
  };
}

export interface SaveClient {
  saveBailleur(bailleur: Bailleur): Promise<unknown>;
  saveSmtpConfig(config: SmtpConfig): Promise<unknown>;
  saveDocumentStoragePath(path: string | null): Promise<unknown>;
  saveBackupSettings(settings: BackupSettings): Promise<unknown>;
  saveUiPathsConfig(backupDir: string | null, reportDir: string | null): Promise<unknown>;
  saveAppPassword(password: string): Promise<unknown>;
  getEffectiveDocumentStoragePath(): Promise<string>;
}

export type SaveOutcome =
  | { kind: 'saved'; effectiveDocumentsFolder: string; passwordStored: boolean }
  | { kind: 'refused'; message: string }
  | { kind: 'failed'; error: unknown };

/**
 * A refusal made before anything is written: protection asked for with no
 * password typed and none stored would leave the application unprotected.
 */
export function checkBeforeSave(fields: ConfigurationFields): string | null {
  if (fields.passwordProtected && fields.newPassword.trim() === '' && !fields.passwordStored) {
    return 'Saisissez un mot de passe.';
  }
  return null;
}

/** The save-all: one step after the other; the first failure ends it, earlier steps stay saved. */
export async function saveAllConfiguration(fields: ConfigurationFields, client: SaveClient): Promise<SaveOutcome> {
  const refusal = checkBeforeSave(fields);
  if (refusal) return { kind: 'refused', message: refusal };
  try {
    await client.saveBailleur(fields.bailleur);
    await client.saveSmtpConfig({ ...fields.smtp });
    await client.saveDocumentStoragePath(trimmedOrNull(fields.documentsFolder));
    await client.saveBackupSettings({
      auto_enabled: fields.autoBackup,
      retention_count: Math.max(1, fields.retentionCount),
    });
    await client.saveUiPathsConfig(trimmedOrNull(fields.backupFolder), trimmedOrNull(fields.reportFolder));
    let passwordStored = fields.passwordStored;
    if (!fields.passwordProtected) {
      await client.saveAppPassword('');
      passwordStored = false;
    } else if (fields.newPassword.trim() !== '') {
      await client.saveAppPassword(fields.newPassword);
      passwordStored = true;
    }
    const effectiveDocumentsFolder = await client.getEffectiveDocumentStoragePath();
    return { kind: 'saved', effectiveDocumentsFolder, passwordStored };
  } catch (error) {
    return { kind: 'failed', error };
  }
}

/** A documents folder chosen in the dialog also fills the empty report and backup folders. */
export function withChosenDocumentsFolder(fields: ConfigurationFields, path: string): ConfigurationFields {
  return {
    ...fields,
    documentsFolder: path,
    reportFolder: fields.reportFolder === '' ? path : fields.reportFolder,
    backupFolder: fields.backupFolder === '' ? path : fields.backupFolder,
  };
}
