import { createDatabaseBackup } from '../../api';
import { Field } from '../../shell/fields';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { trimmedOrNull } from './configModel';
import { FolderField } from './FolderField';
import { SaveButton } from './SaveButton';
import type { ConfigSectionProps } from './sectionProps';

/** The start-up password, the automatic backup and the copies made at once. */
export function BackupSecuritySection({ fields, update, saveAll, canSave }: ConfigSectionProps) {
  const notify = useNotification();
  const fail = useFailureNotice();

  const backupNow = async () => {
    try {
      const path = await createDatabaseBackup(trimmedOrNull(fields.backupFolder));
      update({ lastBackupPath: path });
      notify.success('Sauvegarde créée');
    } catch (e) {
      fail(e);
    }
  };

  return (
    <div class="space-y-4">
      <div class="space-y-3 border-b border-gray-200 pb-4">
        <label class="flex items-center gap-2 text-sm text-gray-700">
          <input
            type="checkbox"
            name="passwordProtected"
            checked={fields.passwordProtected}
            onChange={(event) => update({ passwordProtected: event.currentTarget.checked })}
          />
          Protéger l'application par mot de passe au démarrage
        </label>
        {fields.passwordProtected ? (
          <Field label="Mot de passe">
            <input
              class="input"
              type="password"
              name="newPassword"
              autoComplete="new-password"
              placeholder="Entrez un mot de passe"
              value={fields.newPassword}
              onInput={(event) => update({ newPassword: event.currentTarget.value })}
            />
            <span class="mt-1 block text-xs text-gray-500">Vous devrez entrer ce mot de passe à chaque démarrage</span>
          </Field>
        ) : null}
      </div>

      <p class="text-sm text-gray-600">
        Créez une sauvegarde de la base SQLite en un clic. Si aucun dossier n'est défini, la sauvegarde est stockée dans
        le dossier documents de Fenwara (sous-dossier backups).
      </p>

      <div class="flex flex-wrap items-end gap-6">
        <label class="flex items-center gap-2 text-sm text-gray-700">
          <input
            type="checkbox"
            name="autoBackup"
            checked={fields.autoBackup}
            onChange={(event) => update({ autoBackup: event.currentTarget.checked })}
          />
          Activer la sauvegarde automatique au démarrage (max 1 fois/jour)
        </label>
        <Field label="Conserver les N dernières sauvegardes">
          <input
            class="input w-32"
            type="number"
            min={1}
            name="retentionCount"
            value={fields.retentionCount}
            onInput={(event) => {
              const value = Number.parseInt(event.currentTarget.value, 10);
              update({ retentionCount: Number.isNaN(value) ? 1 : value });
            }}
          />
        </Field>
      </div>

      <FolderField
        label="Dossier de sauvegarde (optionnel)"
        name="backupFolder"
        placeholder="Ex: D:\FenwaraSauvegardes"
        value={fields.backupFolder}
        onChange={(path) => update({ backupFolder: path })}
        onChosen={(path) => update({ backupFolder: path })}
      />

      <div class="flex flex-wrap items-center gap-3">
        <button type="button" class="btn-secondary" onClick={() => void backupNow()}>
          Créer une sauvegarde
        </button>
        {fields.lastBackupPath ? (
          <span class="text-xs text-gray-500" data-testid="last-backup">
            Dernière sauvegarde : {fields.lastBackupPath}
          </span>
        ) : null}
      </div>

      <SaveButton saveAll={saveAll} canSave={canSave} />
    </div>
  );
}
