import { useEffect, useMemo, useState } from 'preact/hooks';
import { saveTravaux, type Artisan, type Immeuble, type Lot, type TravauxForm } from '../../api';
import { Dialog } from '../../shell/Dialog';
import { DateField } from '../../shell/dateFields';
import { AmountField, AmountForm, Field } from '../../shell/fields';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { workCategories } from '../../shell/workCategories';
import {
  contractorLabel,
  contractorsForCategory,
  formToSend,
  narrowedLine,
  travauxPriorityOptions,
  travauxStatusOptions,
} from './worksModel';

const COSTS = [
  { key: 'cout_prevu', label: 'Coût prévu (€)' },
  { key: 'cout_reel', label: 'Coût réel (€)' },
] as const;

/** The form of one work in a dialog; it starts afresh whenever it is given another form. */
export function TravauxEditor(props: {
  initial: TravauxForm;
  buildings: Immeuble[];
  lots: Lot[];
  artisans: Artisan[];
  onSaved: () => void;
  onCancel: () => void;
}) {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [form, setForm] = useState(props.initial);
  const [saving, setSaving] = useState(false);
  useEffect(() => setForm(props.initial), [props.initial]);

  const set = <K extends keyof TravauxForm>(key: K, value: TravauxForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const lotChoices = useMemo(
    () =>
      props.lots
        .filter((l) => form.immeuble_id === null || l.immeuble_id === form.immeuble_id)
        .sort((a, b) => a.reference_code.localeCompare(b.reference_code, 'fr')),
    [props.lots, form.immeuble_id],
  );
  const contractors = contractorsForCategory(props.artisans, form.categorie);

  const submit = async () => {
    if (form.titre.trim() === '') {
      notify.error('Validation', 'Le titre est obligatoire.');
      return;
    }
    if (form.immeuble_id === null) {
      notify.error('Validation', "L'immeuble est obligatoire.");
      return;
    }
    const negative = COSTS.find(({ key }) => form[key] < 0);
    if (negative) {
      notify.error('Validation', `« ${negative.label} » ne peut pas être négatif.`);
      return;
    }
    setSaving(true);
    try {
      await saveTravaux(formToSend(form));
      notify.success(form.id !== null ? 'Travaux mis à jour' : 'Chantier créé');
      props.onSaved();
    } catch (e) {
      fail(e);
    } finally {
      setSaving(false);
    }
  };

  const select = (
    name: string,
    value: string,
    onChange: (v: string) => void,
    options: [string, string][],
    disabled = false,
  ) => (
    <select
      class="input"
      name={name}
      value={value}
      disabled={disabled}
      onChange={(e) => onChange(e.currentTarget.value)}
    >
      {options.map(([v, label]) => (
        <option key={v} value={v}>
          {label}
        </option>
      ))}
    </select>
  );
  const idText = (id: number | null) => (id === null ? '' : String(id));
  const idOf = (text: string) => (text === '' ? null : Number(text));

  return (
    <Dialog
      title={form.id !== null ? 'Modifier le chantier' : 'Nouveau chantier'}
      onClose={props.onCancel}
      testId="travaux-editor"
    >
      <AmountForm class="grid grid-cols-1 gap-3 md:grid-cols-2" onSubmit={() => void submit()}>
        <div class="md:col-span-2">
          <Field label="Titre *">
            <input
              class="input"
              name="titre"
              placeholder="Ex : Rénovation salle de bain"
              value={form.titre}
              onInput={(e) => set('titre', e.currentTarget.value)}
            />
          </Field>
        </div>
        <Field label="Catégorie">
          {select('categorie', form.categorie, (v) => set('categorie', v), [
            ['', '— Choisir —'],
            ...workCategories.map((c): [string, string] => [c, c]),
          ])}
        </Field>
        <div class="grid grid-cols-2 gap-3">
          <Field label="Priorité">
            {select(
              'priority',
              form.priority,
              (v) => set('priority', v || 'normal'),
              travauxPriorityOptions.map((o): [string, string] => [o.code, o.label]),
            )}
          </Field>
          <Field label="Statut">
            {select(
              'statut',
              form.statut,
              (v) => set('statut', v),
              travauxStatusOptions.map((o): [string, string] => [o.code, o.label]),
            )}
          </Field>
        </div>
        <Field label="Immeuble">
          {select(
            'immeuble_id',
            idText(form.immeuble_id),
            (v) => setForm((f) => ({ ...f, immeuble_id: idOf(v), lot_id: null })),
            [
              ['', '— Aucun —'],
              ...[...props.buildings]
                .sort((a, b) => a.nom.localeCompare(b.nom, 'fr'))
                .map((b): [string, string] => [String(b.id), b.nom]),
            ],
          )}
        </Field>
        <Field label="Lot">
          {select(
            'lot_id',
            idText(form.lot_id),
            (v) => set('lot_id', idOf(v)),
            [['', '— Aucun —'], ...lotChoices.map((l): [string, string] => [String(l.id), l.reference_code])],
            lotChoices.length === 0,
          )}
        </Field>
        <div class="md:col-span-2">
          <Field label="Artisan">
            {select('artisan_id', idText(form.artisan_id), (v) => set('artisan_id', idOf(v)), [
              ['', '— Aucun —'],
              ...contractors.artisans.map((a): [string, string] => [String(a.id), contractorLabel(a)]),
            ])}
          </Field>
          {contractors.narrowed ? (
            <p class="mt-1 text-xs text-blue-600" data-testid="contractor-narrowed">
              {narrowedLine(contractors.artisans.length, form.categorie)}{' '}
              <button type="button" class="underline hover:text-blue-800" onClick={() => set('artisan_id', null)}>
                voir tous
              </button>
            </p>
          ) : null}
        </div>
        <div class="grid grid-cols-1 gap-3 sm:grid-cols-3 md:col-span-2">
          {(['date_debut', 'date_fin_prevue', 'date_fin_reelle'] as const).map((key, i) => (
            <DateField
              key={key}
              label={['Début', 'Fin prévue', 'Fin réelle'][i]}
              name={key}
              value={form[key]}
              onChange={(day) => set(key, day)}
            />
          ))}
        </div>
        {COSTS.map(({ key, label }) => (
          <AmountField key={key} label={label} name={key} value={form[key]} onChange={(v) => set(key, v)} />
        ))}
        <div class="md:col-span-2">
          <Field label="Description">
            <textarea
              class="input"
              name="description"
              rows={3}
              placeholder="Description des travaux…"
              value={form.description}
              onInput={(e) => set('description', e.currentTarget.value)}
            />
          </Field>
        </div>
        <div class="md:col-span-2">
          <Field label="Notes internes">
            <textarea
              class="input"
              name="notes"
              rows={2}
              placeholder="Remarques, devis, références…"
              value={form.notes}
              onInput={(e) => set('notes', e.currentTarget.value)}
            />
          </Field>
        </div>
        <div class="flex justify-end gap-2 border-t border-gray-100 pt-4 md:col-span-2">
          <button type="button" class="btn-secondary" onClick={props.onCancel}>
            Annuler
          </button>
          <button type="submit" class="btn-primary" disabled={saving}>
            {saving ? 'Enregistrement…' : form.id !== null ? 'Mettre à jour' : 'Créer'}
          </button>
        </div>
      </AmountForm>
    </Dialog>
  );
}
