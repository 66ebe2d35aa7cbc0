import type { LocataireForm, Lot } from '../../api';
import { MonthField } from '../../shell/dateFields';
import { AmountField, AmountForm, Field, FormButtons, TextField } from '../../shell/fields';
import { lotLabel } from './tenantModel';

interface TenantFormProps {
  title: string;
  form: LocataireForm;
  /** The lots offered, the form's own lot among them. */
  lotChoices: Lot[];
  onChange: (form: LocataireForm) => void;
  /** Typing in "Complément logement" stops the lot choice from filling it. */
  onLogementTyped: () => void;
  onLotChosen: (lot: Lot | null) => void;
  /** Shown once the rent or the charges of a saved tenant change: the month ("YYYY-MM") they apply from. */
  appliesFrom?: { month: string; onChange: (month: string) => void } | null;
  onSubmit: (event: Event) => void;
  onCancel: () => void;
}

/** Creation and edition of a tenant. */
export function TenantForm({
  title,
  form,
  lotChoices,
  onChange,
  onLogementTyped,
  onLotChosen,
  appliesFrom,
  onSubmit,
  onCancel,
}: TenantFormProps) {
  const set =
    <K extends keyof LocataireForm>(key: K) =>
    (value: LocataireForm[K]) =>
      onChange({ ...form, [key]: value });
  const hasCaf = form.caf_fixe != null;

  return (
    <AmountForm class="space-y-3" testId="tenant-form" onSubmit={onSubmit}>
      <h3 class="text-lg font-semibold text-gray-800">{title}</h3>
      <TextField label="Nom *" value={form.nom} onChange={set('nom')} />
      <TextField label="Adresse" value={form.adresse} onChange={set('adresse')} />
      <div class="grid grid-cols-2 gap-3">
        <TextField label="Code postal" value={form.codepostal} onChange={set('codepostal')} />
        <TextField label="Ville" value={form.ville} onChange={set('ville')} />
      </div>
      <TextField
        label="Complément logement (optionnel)"
        value={form.logement}
        onChange={(value) => {
          onLogementTyped();
          set('logement')(value);
        }}
      />
      <Field label="Lot associé">
        <select
          class="input"
          value={form.lot_id == null ? '' : String(form.lot_id)}
          onChange={(event) => {
            const id = event.currentTarget.value;
            onLotChosen(id === '' ? null : (lotChoices.find((l) => String(l.id) === id) ?? null));
          }}
        >
          <option value="">Aucun lot</option>
          {lotChoices.map((lot) => (
            <option key={lot.id} value={String(lot.id)}>
              {lotLabel(lot)}
            </option>
          ))}
        </select>
        <span class="mt-1 block text-xs text-gray-500">Seuls les lots libres sont proposes.</span>
      </Field>
      <TextField label="Email" value={form.email} onChange={set('email')} />
      <TextField label="Téléphone" value={form.telephone} onChange={set('telephone')} />
      <div class="grid grid-cols-2 gap-3">
        <AmountField label="Loyer (€)" value={form.loyer} onChange={set('loyer')} />
        <AmountField label="Charges (€)" value={form.charges} onChange={set('charges')} />
      </div>
      {appliesFrom ? (
        <div data-testid="applies-from">
          <MonthField
            label="Appliquer à partir du mois"
            name="depuisMois"
            value={appliesFrom.month}
            onChange={appliesFrom.onChange}
          />
          <span class="mt-1 block text-xs text-gray-500">
            Les mois déjà saisis avant ce mois gardent leur loyer et leurs charges.
          </span>
        </div>
      ) : null}
      <div class="grid grid-cols-2 items-end gap-3">
        <label class="flex items-center gap-2 pb-2 text-sm font-medium text-gray-700">
          <input
            type="checkbox"
            checked={hasCaf}
            onChange={(event) => set('caf_fixe')(event.currentTarget.checked ? 0 : null)}
          />
          Aide CAF bailleur
        </label>
        <AmountField label="Encours initial (€)" value={form.encours_initial} onChange={set('encours_initial')} />
      </div>
      {hasCaf ? (
        <AmountField label="Montant mensuel CAF (€)" value={form.caf_fixe ?? 0} onChange={set('caf_fixe')} />
      ) : null}
      <FormButtons onCancel={onCancel} />
    </AmountForm>
  );
}
