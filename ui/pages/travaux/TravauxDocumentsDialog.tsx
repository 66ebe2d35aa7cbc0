import { useCallback, useEffect, useState } from 'preact/hooks';
import { addWorkDocument, deleteWorkDocument, listWorkDocuments, type WorkDocument } from '../../api';
import { Dialog } from '../../shell/Dialog';
import { AttachedDocuments } from '../../shell/attachedDocuments';
import { useFailureNotice } from '../../shell/notifications';
import { formatUploadTime, workDocumentTypes } from './worksModel';
import { useLatest } from '../../shell/useLatest';

/** The documents of one work: the add form, then the list with "Ouvrir" and "Supprimer". */
export function TravauxDocumentsDialog({
  work,
  onClose,
}: {
  work: { id: number; titre: string };
  onClose: () => void;
}) {
  const fail = useFailureNotice();
  const [documents, setDocuments] = useState<WorkDocument[]>([]);
  const [loading, setLoading] = useState(true);

  const loads = useLatest();

  const load = useCallback(async () => {
    setLoading(true);
    const answer = await loads.run(() => listWorkDocuments(work.id));
    if (answer.kind === 'overtaken') return;
    if (answer.kind === 'value') setDocuments(answer.value);
    else fail(answer.reason);
    setLoading(false);
  }, [work.id, fail, loads]);
  useEffect(() => void load(), [load]);

  return (
    <Dialog title={`Documents du chantier: ${work.titre}`} onClose={onClose} wide testId="travaux-documents">
      <AttachedDocuments
        documents={documents}
        loading={loading}
        types={workDocumentTypes}
        submitLabel="Ajouter le document"
        emptyDescription="Ajoutez un devis, une facture ou des photos pour ce chantier."
        testId="work-documents"
        uploadTime={(doc) => formatUploadTime(doc.uploaded_at)}
        showNoExpiry
        addDocument={(...fields) => addWorkDocument(work.id, ...fields)}
        deleteDocument={deleteWorkDocument}
        reload={load}
      />
    </Dialog>
  );
}
