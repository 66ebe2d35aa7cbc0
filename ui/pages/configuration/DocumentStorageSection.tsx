import { withChosenDocumentsFolder } from './configModel';
import { FolderField } from './FolderField';
import { SaveButton } from './SaveButton';
import type { ConfigSectionProps } from './sectionProps';

/** The documents folder under which receipts and attached documents go. */
export function DocumentStorageSection({ fields, update, saveAll, canSave }: ConfigSectionProps) {
  const chosen = (path: string) => {
    const next = withChosenDocumentsFolder(fields, path);
    update({ documentsFolder: next.documentsFolder, reportFolder: next.reportFolder, backupFolder: next.backupFolder });
  };

  return (
    <div class="space-y-3">
      <p class="text-sm text-gray-600">
        Définissez un dossier unique pour les quittances et documents (travaux, artisans). Si vide, Fenwara utilise le
        dossier Documents utilisateur sous Windows (comportement actuel).
      </p>
      <FolderField
        label="Dossier personnalisé"
        name="documentsFolder"
        placeholder="Ex: D:\FenwaraDocuments"
        value={fields.documentsFolder}
        onChange={(path) => update({ documentsFolder: path })}
        onChosen={chosen}
      />
      <p class="text-sm text-gray-600" data-testid="effective-documents-folder">
        Dossier effectif : {fields.effectiveDocumentsFolder || '(chargement...)'}
      </p>
      <SaveButton saveAll={saveAll} canSave={canSave} />
    </div>
  );
}
