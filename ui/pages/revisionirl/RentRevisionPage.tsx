import { useEffect, useState } from 'preact/hooks';
import {
  applyRentRevision,
  listBailOptions,
  previewRentRevision,
  upsertIrlIndex,
  type BailOption,
  type RentRevisionPreview,
} from '../../api';
import { DateField } from '../../shell/dateFields';
import { AmountField, AmountForm, Field, NumberField } from '../../shell/fields';
import { dayKey } from '../../shell/format';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { QUARTERS, leaseOptionLabel, previewLines, revisionSimulation } from './revisionModel';
import { PageFrame } from '../../shell/PageFrame';
import { useLatest } from '../../shell/useLatest';

const CardTitle = ({ children }: { children: string }) => (
  <h2 class="mb-4 text-lg font-semibold text-gray-800">{children}</h2>
);

/** IRL index values, and a lease's rent revised by a new index: simulated, then applied as simulated. */
export function RentRevisionPage() {
  const notify = useNotification();
  const fail = useFailureNotice();

  const [year, setYear] = useState(() => new Date().getFullYear());
  const [quarter, setQuarter] = useState(1);
  const [value, setValue] = useState(145);

  const [leases, setLeases] = useState<BailOption[]>([]);
  const [bailId, setBailId] = useState<number | null>(null);
  const [newIrl, setNewIrl] = useState(145);
  const [effectiveDate, setEffectiveDate] = useState(() => dayKey(new Date()));
  const [preview, setPreview] = useState<RentRevisionPreview | null>(null);
  const leaseLoads = useLatest();
  const simulations = useLatest();
  const [simulation] = useState(() =>
    revisionSimulation(simulations, { previewRentRevision, applyRentRevision }, setPreview),
  );

  useEffect(() => {
    void leaseLoads.apply(
      listBailOptions,
      (options) => {
        setLeases(options);
        setBailId(options[0]?.bail_id ?? null);
      },
      fail,
    );
  }, [fail, leaseLoads]);

  const saveIndex = async () => {
    try {
      await upsertIrlIndex(year, quarter, value, 'manual');
      notify.success('Indice IRL enregistré.');
    } catch (e) {
      fail(e);
    }
  };

  const simulate = async () => {
    if (bailId === null) {
      notify.error('Sélectionner un bail.');
      return;
    }
    await simulation.simulate(bailId, newIrl, fail);
  };

  // Applies the preview shown, whatever the fields show now.
  const apply = async () => {
    try {
      if (!(await simulation.apply(effectiveDate))) {
        notify.error('Faire une simulation avant validation.');
        return;
      }
      notify.success('Révision appliquée.');
    } catch (e) {
      fail(e);
    }
  };

  return (
    <PageFrame layout="columns-2">
      <section class="card" data-testid="irl-index">
        <CardTitle>Mise à jour indice IRL</CardTitle>
        <AmountForm onSubmit={() => void saveIndex()}>
          <div class="grid grid-cols-1 gap-3 md:grid-cols-3">
            <NumberField label="Année" name="year" value={year} onChange={setYear} />
            <Field label="Trimestre">
              <select
                class="input"
                name="quarter"
                value={String(quarter)}
                onChange={(e) => setQuarter(Number(e.currentTarget.value))}
              >
                {QUARTERS.map((q) => (
                  <option key={q} value={String(q)}>{`T${q}`}</option>
                ))}
              </select>
            </Field>
            <AmountField label="Valeur" name="value" value={value} onChange={setValue} />
          </div>
          <div class="mt-4">
            <button type="submit" class="btn-primary">
              Enregistrer indice
            </button>
          </div>
        </AmountForm>
      </section>

      <section class="card" data-testid="rent-revision">
        <CardTitle>Révision d'un bail</CardTitle>
        {/* Both buttons submit, so that an unreadable date or amount stops either. */}
        <AmountForm
          class="space-y-3"
          onSubmit={(event) =>
            void ((event as SubmitEvent).submitter?.getAttribute('name') === 'apply' ? apply() : simulate())
          }
        >
          <Field label="Bail">
            <select
              class="input"
              name="bail"
              value={bailId === null ? '' : String(bailId)}
              onChange={(e) => {
                const id = Number.parseInt(e.currentTarget.value, 10);
                simulation.choiceChanged();
                setBailId(Number.isNaN(id) ? null : id);
              }}
            >
              {leases.length === 0 ? <option value="">Aucun bail disponible</option> : null}
              {leases.map((option) => (
                <option key={option.bail_id} value={String(option.bail_id)}>
                  {leaseOptionLabel(option)}
                </option>
              ))}
            </select>
          </Field>
          <AmountField
            label="Nouvel IRL"
            name="newIrl"
            value={newIrl}
            onChange={(irl) => {
              simulation.choiceChanged();
              setNewIrl(irl);
            }}
          />
          <DateField
            label="Date d'effet"
            name="effectiveDate"
            value={effectiveDate || null}
            onChange={(day) => setEffectiveDate(day ?? '')}
          />
          <div class="flex gap-2">
            <button type="submit" class="btn-secondary">
              Simuler
            </button>
            <button type="submit" name="apply" class="btn-primary">
              Appliquer
            </button>
          </div>
          {preview ? (
            <div
              class="rounded-lg border border-blue-200 bg-blue-50 p-3 text-sm text-blue-900"
              data-testid="revision-preview"
            >
              {previewLines(preview).map((line) => (
                <p key={line}>{line}</p>
              ))}
            </div>
          ) : null}
        </AmountForm>
      </section>
    </PageFrame>
  );
}
