import { useCallback, useEffect, useState } from 'preact/hooks';
import { addWorkDocument, deleteWorkDocument, listWorkDocuments, type WorkDocument } from '../../api';
import { Dialog } from '../../shell/Dialog';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { DocumentAddForm, ExpiryChip, orNull } from '../../shell/attachedDocuments';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { openPath } from '../../shell/opener';
import { formatUploadTime, formatWorkDate, workDocumentTypes } from './worksModel';

/** The documents of one work: the add form, then the list with "Ouvrir" and "Supprimer". */
export function TravauxDocumentsDialog({ work, onClose }: { work: { id: number; titre: string }; onClose: () => void }) {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [documents, setDocuments] = useState<WorkDocument[]>([]);
  const [loading, setLoading] = useState(true);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setDocuments(await listWorkDocuments(work.id));
    } catch (e) {
      fail(e);
    } finally {
      setLoading(false);
    }
  }, [work.id, fail]);
  useEffect(() => void load(), [load]);

  const open = (doc: WorkDocument) => openPath(doc.file_path).catch(fail);
  const remove = async (doc: WorkDocument) => {
    if (!window.confirm('Supprimer ce document ?')) return;
    try {
      await deleteWorkDocument(doc.id);
    } catch (e) {
      fail(e);
      return;
    }
    notify.success('Document supprimé');
    await load();
  };

  return (
    <Dialog title={`Documents du chantier: ${work.titre}`} onClose={onClose} wide testId="travaux-documents">
      <DocumentAddForm
        types={workDocumentTypes}
        submitLabel="Ajouter le document"
        onAdd={async (draft) => {
          try {
            await addWorkDocument(work.id, draft.documentType, draft.sourceFilePath, orNull(draft.originalFilename), orNull(draft.expirationDate), orNull(draft.comment));
          } catch (e) {
            fail(e);
            return false;
          }
          notify.success('Document ajouté');
          await load();
          return true;
        }}
      />
      <div class="mt-5">
        {loading ? (
          <p class="text-sm text-gray-500">Chargement...</p>
        ) : documents.length === 0 ? (
          <EmptyState
            {...emptyStatePresets.documents}
            title="Aucun document rattaché"
            description="Ajoutez un devis, une facture ou des photos pour ce chantier."
          />
        ) : (
          <table class="w-full text-sm" data-testid="work-documents">
            <thead>
              <tr class="table-header">
                <th class="px-3 py-2">Type</th>
                <th class="px-3 py-2">Fichier</th>
                <th class="px-3 py-2">Ajouté le</th>
                <th class="px-3 py-2">Expiration</th>
                <th class="px-3 py-2">Commentaire</th>
                <th class="px-3 py-2" />
              </tr>
            </thead>
            <tbody>
              {documents.map((doc) => (
                <tr key={doc.id} class="table-row" data-document-id={doc.id}>
                  <td class="px-3 py-2">{doc.document_type}</td>
                  <td class="px-3 py-2 break-all">{doc.original_filename || doc.file_path}</td>
                  <td class="px-3 py-2 whitespace-nowrap">{formatUploadTime(doc.uploaded_at)}</td>
                  <td class="px-3 py-2 whitespace-nowrap">
                    {formatWorkDate(doc.expiration_date)}
                    <ExpiryChip doc={doc} showNone />
                  </td>
                  <td class="px-3 py-2">{doc.comment || '—'}</td>
                  <td class="px-3 py-2 text-right whitespace-nowrap">
                    <button type="button" class="btn-secondary btn-sm mr-1" onClick={() => void open(doc)}>
                      Ouvrir
                    </button>
                    <button type="button" class="btn-danger btn-sm" onClick={() => void remove(doc)}>
                      Supprimer
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </Dialog>
  );
}
