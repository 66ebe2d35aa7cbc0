import { useState } from 'preact/hooks';
import { saveBail, type Bail } from '../../../api';
import { DetailNote, DetailRow, DetailSection, HIGHLIGHT } from '../../../shell/detailLines';
import { DateField } from '../../../shell/dateFields';
import { AmountField, AmountForm, FormButtons, OptionalTextField } from '../../../shell/fields';
import { formatAmount, orDash } from '../../../shell/format';
import { useFailureNotice, useNotification } from '../../../shell/notifications';
import { defaultBail, leaseMonthsError } from '../tenantModel';
import type { TenantTabProps } from './tabProps';

/** The tenant's lease, as the page loaded it: a read view, and a form that saves the whole record. */
export function LeaseTab({ tenant, detail, detailLoading, onDetailChanged }: TenantTabProps) {
  const notify = useNotification();
  const fail = useFailureNotice('bare');
  const [draft, setDraft] = useState<Bail | null>(null);
  const bail = detail.bail ?? defaultBail(tenant.id);

  const save = async (event: Event) => {
    event.preventDefault();
    if (!draft) return;
    const refused = leaseMonthsError(draft);
    if (refused) {
      notify.error('Validation', refused);
      return;
    }
    try {
      await saveBail(draft);
    } catch (e) {
      fail(e);
      return;
    }
    // The form stays until the page holds the saved lease, so the view never shows the old one.
    await onDetailChanged();
    setDraft(null);
    notify.success('Bail enregistré');
  };

  if (draft) return <LeaseForm draft={draft} onChange={setDraft} onSubmit={save} onCancel={() => setDraft(null)} />;
  if (detailLoading) return <p class="text-sm text-gray-500">Chargement…</p>;
  return <LeaseView bail={bail} onEdit={() => setDraft(bail)} />;
}

function LeaseView({ bail, onEdit }: { bail: Bail; onEdit: () => void }) {
  const hasGuarantor = Boolean(bail.garant_nom || bail.garant_email || bail.garant_telephone);
  const isBlank = !bail.date_debut && bail.depot_garantie === 0 && !bail.garant_nom && !bail.notes;
  return (
    <div class="space-y-5" data-testid="tab-bail">
      <div class="flex justify-end">
        <button type="button" class="btn-secondary btn-sm" onClick={onEdit}>
          ✏️ Modifier
        </button>
      </div>
      <DetailSection title="Contrat">
        <DetailRow label="Type de bail">{orDash(bail.type_bail)}</DetailRow>
        <DetailRow label="Début">{orDash(bail.date_debut)}</DetailRow>
        <DetailRow label="Fin">{orDash(bail.date_fin)}</DetailRow>
        <DetailRow label="Durée">{bail.duree_mois ? `${bail.duree_mois} mois` : '—'}</DetailRow>
        <DetailRow label="Date anniversaire">{orDash(bail.date_revision_anniversaire)}</DetailRow>
        <DetailRow label="Indice IRL">{orDash(bail.indice_irl_reference)}</DetailRow>
        <DetailRow label="Préavis">{`${bail.preavis_mois} mois`}</DetailRow>
        <DetailRow label="Révision annuelle">{bail.revision_annuelle ? 'Oui' : 'Non'}</DetailRow>
      </DetailSection>
      <DetailSection title="Financier">
        <DetailRow label="Dépôt de garantie" emphasis={HIGHLIGHT}>
          {formatAmount(bail.depot_garantie)}
        </DetailRow>
        <DetailRow label="Caution">{orDash(bail.caution)}</DetailRow>
      </DetailSection>
      {hasGuarantor ? (
        <DetailSection title="Garant">
          <DetailRow label="Nom">{orDash(bail.garant_nom)}</DetailRow>
          <DetailRow label="Email">{orDash(bail.garant_email)}</DetailRow>
          <DetailRow label="Téléphone">{orDash(bail.garant_telephone)}</DetailRow>
        </DetailSection>
      ) : null}
      {bail.notes ? <DetailNote title="Notes" text={bail.notes} /> : null}
      {isBlank ? <p class="text-sm text-gray-500 italic">Aucune information de bail renseignée.</p> : null}
    </div>
  );
}

interface LeaseFormProps {
  draft: Bail;
  onChange: (bail: Bail) => void;
  onSubmit: (event: Event) => void;
  onCancel: () => void;
}

function LeaseForm({ draft, onChange, onSubmit, onCancel }: LeaseFormProps) {
  const set =
    <K extends keyof Bail>(key: K) =>
    (value: Bail[K]) =>
      onChange({ ...draft, [key]: value });
  const heading = (text: string) => <h4 class="pt-2 text-sm font-semibold text-gray-800">{text}</h4>;
  return (
    <AmountForm class="space-y-3" testId="lease-form" onSubmit={onSubmit}>
      {heading('Contrat')}
      <div class="grid grid-cols-2 gap-3">
        <OptionalTextField label="Type de bail" value={draft.type_bail} onChange={set('type_bail')} />
        <OptionalTextField
          label="Indice IRL de référence"
          value={draft.indice_irl_reference}
          onChange={set('indice_irl_reference')}
        />
        <DateField label="Date de début" value={draft.date_debut} onChange={set('date_debut')} />
        <DateField label="Date de fin" value={draft.date_fin} onChange={set('date_fin')} />
        <DateField
          label="Date anniversaire de révision"
          value={draft.date_revision_anniversaire}
          onChange={set('date_revision_anniversaire')}
        />
        <AmountField
          label="Durée (mois)"
          count
          value={draft.duree_mois ?? 0}
          onChange={(months) => set('duree_mois')(months === 0 ? null : months)}
        />
        <AmountField label="Préavis (mois)" count value={draft.preavis_mois} onChange={set('preavis_mois')} />
        <OptionalTextField label="Caution" value={draft.caution} onChange={set('caution')} />
      </div>
      <label class="flex items-center gap-2 text-sm text-gray-700">
        <input
          type="checkbox"
          checked={draft.revision_annuelle}
          onChange={(event) => set('revision_annuelle')(event.currentTarget.checked)}
        />
        Révision annuelle
      </label>

      {heading('Financier')}
      <AmountField label="Dépôt de garantie (€)" value={draft.depot_garantie} onChange={set('depot_garantie')} />

      {heading('Garant')}
      <OptionalTextField label="Nom" value={draft.garant_nom} onChange={set('garant_nom')} />
      <div class="grid grid-cols-2 gap-3">
        <OptionalTextField label="Email" value={draft.garant_email} onChange={set('garant_email')} />
        <OptionalTextField label="Téléphone" value={draft.garant_telephone} onChange={set('garant_telephone')} />
      </div>

      {heading('Notes')}
      <textarea
        class="input"
        rows={3}
        aria-label="Notes"
        placeholder="Observations, clauses particulières…"
        value={draft.notes ?? ''}
        onInput={(event) => set('notes')(event.currentTarget.value === '' ? null : event.currentTarget.value)}
      />

      <FormButtons onCancel={onCancel} />
    </AmountForm>
  );
}
