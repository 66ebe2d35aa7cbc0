import { selectFolder } from '../../api';
import { errorText, useNotification } from '../../shell/notifications';
import { withChosenDocumentsFolder } from './configModel';
import { SaveButton } from './SaveButton';
import type { ConfigSectionProps } from './sectionProps';

/** The documents folder under which receipts and attached documents go. */
export function DocumentStorageSection({ fields, update, saveAll, canSave }: ConfigSectionProps) {
  const notify = useNotification();

  const choose = async () => {
    try {
      const path = await selectFolder();
      if (path === null) return;
      const next = withChosenDocumentsFolder(fields, path);
      update({ documentsFolder: next.documentsFolder, reportFolder: next.reportFolder, backupFolder: next.backupFolder });
    } catch (e) {
      notify.error('Erreur', errorText(e));
    }
  };

  return (
    <div class="space-y-3">
      <p class="text-sm text-gray-600">
        Définissez un dossier unique pour les quittances et documents (travaux, artisans). Si vide, Fenwara utilise le
        dossier Documents utilisateur sous Windows (comportement actuel).
      </p>
      <label class="block">
        <span class="label">Dossier personnalisé</span>
        <div class="flex flex-wrap gap-2">
          <input
            class="input min-w-0 flex-1"
            name="documentsFolder"
            placeholder="Ex: D:\FenwaraDocuments"
            value={fields.documentsFolder}
            onInput={(event) => update({ documentsFolder: event.currentTarget.value })}
          />
          <button type="button" class="btn-secondary" onClick={() => void choose()}>
            Choisir…
          </button>
          <button type="button" class="btn-secondary" onClick={() => update({ documentsFolder: '' })}>
            Par défaut
          </button>
        </div>
      </label>
      <p class="text-sm text-gray-600" data-testid="effective-documents-folder">
        Dossier effectif : {fields.effectiveDocumentsFolder || '(chargement...)'}
      </p>
      <SaveButton saveAll={saveAll} canSave={canSave} />
    </div>
  );
}
