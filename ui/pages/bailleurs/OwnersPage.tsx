import { useCallback, useEffect, useState } from 'preact/hooks';
import { getActiveOwnerId, listOwners, saveOwner, setActiveOwnerId, type Owner, type OwnerForm } from '../../api';
import { Field, TextField } from '../../shell/fields';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { PageFrame } from '../../shell/PageFrame';
import { useLatest } from '../../shell/useLatest';
import { loadOwners } from './ownersModel';

const LEGAL_TYPES = [
  { value: 'particulier', label: 'Particulier' },
  { value: 'sci', label: 'SCI' },
  { value: 'societe', label: 'Societe' },
];

const emptyForm = (): OwnerForm => ({ name: '', legal_type: 'particulier', email: '', phone: '', active: true });

/** Owners ("multi-structures"): the list, the active owner, and a form to create one. */
export function OwnersPage() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [owners, setOwners] = useState<Owner[]>([]);
  const [activeId, setActiveId] = useState<number | null>(null);
  const [form, setForm] = useState<OwnerForm>(emptyForm);

  const loads = useLatest();

  const load = useCallback(
    () =>
      loadOwners(
        loads,
        { listOwners, getActiveOwnerId },
        (shown) => {
          setOwners(shown.owners);
          setActiveId(shown.activeId);
        },
        fail,
      ),
    [fail, loads],
  );

  useEffect(() => {
    void load();
  }, [load]);

  const create = async (event: Event) => {
    event.preventDefault();
    if (form.name.trim() === '') {
      notify.error('Validation', 'Le nom du bailleur est obligatoire.');
      return;
    }
    try {
      await saveOwner(form);
      setForm(emptyForm());
      await load();
      notify.success('Bailleur enregistré.');
    } catch (e) {
      fail(e);
    }
  };

  const activate = async (id: number) => {
    try {
      await setActiveOwnerId(id);
      setActiveId(id);
      notify.success('Contexte bailleur actif mis à jour.');
    } catch (e) {
      fail(e);
    }
  };

  const set = <K extends keyof OwnerForm>(key: K, value: OwnerForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  return (
    <PageFrame layout="columns-3-wide">
      <section class="card 2xl:col-span-2">
        <h2 class="mb-4 text-lg font-semibold text-gray-800">Bailleurs</h2>
        {owners.length === 0 ? (
          <p class="text-sm text-gray-500">Aucun bailleur configuré.</p>
        ) : (
          <ul class="space-y-2" data-testid="owner-list">
            {owners.map((owner) => {
              const isActive = owner.id === activeId;
              return (
                <li
                  key={owner.id}
                  data-owner-id={owner.id}
                  data-active={isActive ? 'true' : 'false'}
                  class={`flex items-center justify-between gap-4 rounded-lg border p-3 ${
                    isActive ? 'border-blue-300 bg-blue-50' : 'border-gray-200 bg-white'
                  }`}
                >
                  <div class="min-w-0">
                    <div class="font-medium text-gray-900">{owner.name}</div>
                    <div class="text-xs text-gray-500">
                      {owner.legal_type} {owner.email ? `- ${owner.email}` : ''}
                    </div>
                  </div>
                  <button type="button" class="btn-secondary" onClick={() => void activate(owner.id)}>
                    {isActive ? 'Actif' : 'Activer'}
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </section>

      <section class="card">
        <h2 class="mb-4 text-lg font-semibold text-gray-800">Nouveau bailleur</h2>
        <form class="space-y-3" onSubmit={create}>
          <TextField label="Nom" name="name" value={form.name} onChange={(v) => set('name', v)} />
          <Field label="Type">
            <select
              class="input"
              name="legal_type"
              value={form.legal_type}
              onChange={(e) => set('legal_type', e.currentTarget.value)}
            >
              {LEGAL_TYPES.map((t) => (
                <option key={t.value} value={t.value}>
                  {t.label}
                </option>
              ))}
            </select>
          </Field>
          <TextField label="Email" name="email" value={form.email} onChange={(v) => set('email', v)} />
          <TextField label="Téléphone" name="phone" value={form.phone} onChange={(v) => set('phone', v)} />
          <button type="submit" class="btn-primary">
            Créer
          </button>
        </form>
      </section>
    </PageFrame>
  );
}
