import { useEffect, useState } from 'preact/hooks';
import type { ArtisanForm } from '../../api';
import { Field } from '../../shell/fields';
import { useNotification } from '../../shell/notifications';
import { hasSpeciality, splitSpecialities, toggleSpeciality, workCategories } from './artisanModel';

/** One chip per works category; clicking one adds or removes it from the speciality text. */
export function SpecialityPicker({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  const chosen = splitSpecialities(value);
  return (
    <div data-testid="speciality-picker">
      <span class="label">Spécialités</span>
      <div class="flex flex-wrap gap-2">
        {workCategories.map((category) => {
          const marked = hasSpeciality(value, category);
          return (
            <button
              key={category}
              type="button"
              aria-pressed={marked}
              class={`rounded-full border px-3 py-1 text-xs font-medium ${
                marked
                  ? 'border-blue-600 bg-blue-600 text-white'
                  : 'border-gray-300 bg-white text-gray-700 hover:bg-gray-50'
              }`}
              onClick={() => onChange(toggleSpeciality(value, category))}
            >
              {category}
            </button>
          );
        })}
      </div>
      {chosen.length > 0 ? <p class="mt-2 text-xs text-gray-600">{chosen.join(' · ')}</p> : null}
    </div>
  );
}

/** The form of one contractor; `onSave` sends it and answers whether it was saved. */
export function ArtisanEditor(props: {
  initial: ArtisanForm;
  onSave: (form: ArtisanForm) => Promise<boolean>;
  onCancel: () => void;
}) {
  const notify = useNotification();
  const [form, setForm] = useState(props.initial);
  const [saving, setSaving] = useState(false);
  useEffect(() => setForm(props.initial), [props.initial]);
  const set = <K extends keyof ArtisanForm>(key: K, value: ArtisanForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const submit = async () => {
    if (form.nom.trim() === '') {
      notify.error('Validation', "Le nom de l'artisan est obligatoire.");
      return;
    }
    setSaving(true);
    try {
      await props.onSave(form);
    } finally {
      setSaving(false);
    }
  };

  const text = (
    key: 'nom' | 'telephone' | 'email' | 'siret' | 'assurance' | 'rib' | 'rating_comment',
    label: string,
    placeholder: string,
    type = 'text',
  ) => (
    <Field label={label}>
      <input
        class="input"
        type={type}
        name={key}
        placeholder={placeholder}
        value={form[key]}
        onInput={(e) => set(key, e.currentTarget.value)}
      />
    </Field>
  );

  return (
    <form
      noValidate
      data-testid="artisan-editor"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <h3 class="mb-4 text-xl font-semibold text-gray-900">
        {form.id != null ? "Modifier l'artisan" : 'Nouvel artisan'}
      </h3>
      <div class="grid grid-cols-1 gap-3 md:grid-cols-2">
        <div class="md:col-span-2">{text('nom', 'Nom *', 'Ex : Dupont Plomberie SARL')}</div>
        <div class="md:col-span-2">
          <SpecialityPicker value={form.specialite} onChange={(v) => set('specialite', v)} />
        </div>
        {text('telephone', 'Téléphone', '06 00 00 00 00', 'tel')}
        {text('email', 'Email', 'contact@dupont-plomberie.fr', 'email')}
        {text('siret', 'SIRET', '123 456 789 00010')}
        {text('assurance', 'Assurance', 'Ex : MAAF Pro n° 123456')}
        <div class="md:col-span-2">{text('rib', 'RIB', 'FR76 0000…')}</div>
        <Field label="Note interne">
          <select
            class="input"
            name="rating"
            value={form.rating === null ? '' : String(form.rating)}
            onChange={(e) => set('rating', e.currentTarget.value === '' ? null : Number(e.currentTarget.value))}
          >
            <option value="">Non noté</option>
            {[1, 2, 3, 4, 5].map((n) => (
              <option key={n} value={String(n)}>
                {n} / 5
              </option>
            ))}
          </select>
        </Field>
        {text('rating_comment', 'Commentaire évaluation', 'Fiable, ponctuel, qualité de finition...')}
        <div class="md:col-span-2">
          <Field label="Notes">
            <textarea
              class="input resize-none"
              name="notes"
              rows={3}
              placeholder="Commentaires libres…"
              value={form.notes}
              onInput={(e) => set('notes', e.currentTarget.value)}
            />
          </Field>
        </div>
      </div>
      <div class="mt-5 flex gap-2 border-t border-gray-100 pt-4">
        <button type="button" class="btn-secondary" onClick={props.onCancel}>
          Annuler
        </button>
        <button type="submit" class="btn-primary" disabled={saving}>
          {saving ? 'Enregistrement…' : form.id != null ? 'Mettre à jour' : 'Créer'}
        </button>
      </div>
    </form>
  );
}
