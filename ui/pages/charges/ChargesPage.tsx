import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import * as api from '../../api';
import { addChargeExpense, computeChargeRegularization, generateQuittance, upsertChargeCategory } from '../../api';
import { DateField } from '../../shell/dateFields';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { AmountForm, AmountInput, Field } from '../../shell/fields';
import { EMPTY, dayKey, monthKey } from '../../shell/format';
import { PageFrame } from '../../shell/PageFrame';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { useLatest } from '../../shell/useLatest';
import {
  AMOUNT_FIELD,
  PROVISION_FIELD,
  RATIO_FIELD,
  checkExpense,
  formatFigure,
  formatRatio,
  historyLeaseLabel,
  leaseLabel,
  loadChargeLists,
  noChargeLists,
  periodMonths,
  readDecimalField,
  regenerationOutcome,
  unreadableText,
  type ChargeLists,
} from './chargesModel';

/** A choice whose empty value stands for null. */
function IdSelect(props: {
  label: string;
  name: string;
  value: number | null;
  onChange: (id: number | null) => void;
  empty?: string;
  options: { id: number; label: string }[];
}) {
  return (
    <Field label={props.label}>
      <select
        class="input"
        name={props.name}
        value={props.value === null ? '' : String(props.value)}
        onChange={(event) => {
          const id = Number.parseInt(event.currentTarget.value, 10);
          props.onChange(Number.isNaN(id) ? null : id);
        }}
      >
        {props.empty !== undefined ? <option value="">{props.empty}</option> : null}
        {props.options.map((o) => (
          <option key={o.id} value={String(o.id)}>
            {o.label}
          </option>
        ))}
      </select>
    </Field>
  );
}

/** A text box for a decimal figure ("1 200,50"), kept as typed; the page's checks refuse what does not read. */
function DecimalField(props: {
  label: string;
  name: string;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
}) {
  return (
    <Field label={props.label}>
      <AmountInput
        label={props.label}
        name={props.name}
        text={props.value}
        onText={props.onChange}
        placeholder={props.placeholder}
      />
    </Field>
  );
}

const CardTitle = ({ children }: { children: string }) => (
  <h2 class="mb-4 text-lg font-semibold text-gray-800">{children}</h2>
);

/** Charge categories, building invoices, a lease's regularisation and the receipts it resets. */
export function ChargesPage() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [lists, setLists] = useState<ChargeLists>(noChargeLists);
  const loads = useLatest();

  const [code, setCode] = useState('eau');
  const [label, setLabel] = useState('Eau');
  const [recoverable, setRecoverable] = useState(true);

  const [buildingId, setBuildingId] = useState<number | null>(null);
  const [categoryId, setCategoryId] = useState<number | null>(null);
  const [supplier, setSupplier] = useState('');
  const [invoiceDate, setInvoiceDate] = useState(() => dayKey(new Date()));
  const [amount, setAmount] = useState('');
  const [ratio, setRatio] = useState('1');
  const supplierRef = useRef<HTMLInputElement>(null);

  const [bailId, setBailId] = useState<number | null>(null);
  const [periodStart, setPeriodStart] = useState(() => `${monthKey(new Date())}-01`);
  const [periodEnd, setPeriodEnd] = useState(() => dayKey(new Date()));
  const [provision, setProvision] = useState('');
  const [regenerating, setRegenerating] = useState(false);

  const load = useCallback(
    () =>
      loadChargeLists(
        loads,
        api,
        (next) => {
          setLists(next);
          setBailId((id) => id ?? next.leases[0]?.bail_id ?? null);
          setCategoryId((id) => id ?? next.categories[0]?.id ?? null);
          setBuildingId((id) => id ?? next.buildings[0]?.id ?? null);
        },
        fail,
      ),
    [loads, fail],
  );

  useEffect(() => {
    void load();
  }, [load]);

  const months = periodMonths(periodStart, periodEnd);

  const saveCategory = async () => {
    try {
      await upsertChargeCategory(code, label, recoverable);
    } catch (e) {
      fail(e);
      return;
    }
    await load();
    notify.success('Catégorie enregistrée');
  };

  const addExpense = async () => {
    const checked = checkExpense({ supplier, amount, ratio });
    if (!checked.ok) {
      notify.error('Validation', checked.message);
      return;
    }
    try {
      await addChargeExpense(buildingId, categoryId, checked.supplier, invoiceDate, checked.amount, checked.ratio);
    } catch (e) {
      fail(e);
      return;
    }
    await load();
    setSupplier('');
    setAmount('');
    notify.success('Dépense ajoutée');
  };

  const compute = async () => {
    if (bailId === null) {
      notify.error('Validation', 'Sélectionnez un bail.');
      return;
    }
    const provisions = readDecimalField(provision);
    if (provisions === null) {
      notify.error('Validation', unreadableText(PROVISION_FIELD, provision));
      return;
    }
    try {
      await computeChargeRegularization(bailId, periodStart, periodEnd, provisions);
    } catch (e) {
      fail(e);
      return;
    }
    await load();
    notify.success('Régularisation calculée', 'Les quittances brouillons de la période sont à régénérer.');
  };

  const regenerate = async () => {
    if (bailId === null) {
      notify.error('Validation', 'Sélectionnez un bail.');
      return;
    }
    const lease = lists.leases.find((o) => o.bail_id === bailId);
    if (!lease) {
      notify.error('Validation', 'Le bail sélectionné est introuvable.');
      return;
    }
    if (months.length === 0) {
      notify.error('Validation', 'Période invalide pour la régénération des quittances.');
      return;
    }
    if (!window.confirm(`Régénérer les quittances pour ${months.length} mois (${months.join(', ')}) ?`)) return;
    setRegenerating(true);
    let ok = 0;
    let failed = 0;
    // One month after the other: each call writes its receipt file.
    for (const mois of months) {
      try {
        await generateQuittance(lease.locataire_id, mois);
        ok += 1;
      } catch {
        failed += 1;
      }
    }
    setRegenerating(false);
    const outcome = regenerationOutcome(ok, failed);
    notify[outcome.kind](outcome.title, outcome.message);
  };

  const leaseOptions = lists.leases.map((o) => ({ id: o.bail_id, label: leaseLabel(o) }));

  return (
    <PageFrame layout="columns-3" data-testid="charges-page">
      <section class="card" data-testid="charge-categories">
        <CardTitle>Catégories de charges</CardTitle>
        <div class="space-y-3">
          <input
            class="input"
            name="categoryCode"
            placeholder="Code"
            value={code}
            onInput={(e) => setCode(e.currentTarget.value)}
          />
          <input
            class="input"
            name="categoryLabel"
            placeholder="Label"
            value={label}
            onInput={(e) => setLabel(e.currentTarget.value)}
          />
          <label class="flex items-center gap-2 text-sm text-gray-700">
            <input
              type="checkbox"
              name="categoryRecoverable"
              checked={recoverable}
              onChange={(e) => setRecoverable(e.currentTarget.checked)}
            />
            Récupérable
          </label>
          <button type="button" class="btn-primary" onClick={() => void saveCategory()}>
            Enregistrer la catégorie
          </button>
        </div>

        <AmountForm
          class="mt-6 space-y-3 border-t border-gray-100 pt-4"
          testId="expense-form"
          onSubmit={() => void addExpense()}
        >
          <h3 class="text-base font-semibold text-gray-800">Ajouter une dépense</h3>
          <IdSelect
            label="Immeuble concerné"
            name="expenseBuilding"
            value={buildingId}
            onChange={setBuildingId}
            empty="Sans immeuble"
            options={lists.buildings.map((b) => ({ id: b.id, label: b.nom }))}
          />
          <IdSelect
            label="Catégorie"
            name="expenseCategory"
            value={categoryId}
            onChange={setCategoryId}
            empty="Sans catégorie"
            options={lists.categories.map((c) => ({ id: c.id, label: `${c.code} - ${c.label}` }))}
          />
          <Field label="Fournisseur">
            <input
              ref={supplierRef}
              class="input"
              name="expenseSupplier"
              placeholder="Nom du fournisseur"
              value={supplier}
              onInput={(e) => setSupplier(e.currentTarget.value)}
            />
          </Field>
          <DateField
            label="Date de facture"
            name="expenseDate"
            value={invoiceDate || null}
            onChange={(day) => setInvoiceDate(day ?? '')}
          />
          <DecimalField
            label={AMOUNT_FIELD}
            name="expenseAmount"
            value={amount}
            onChange={setAmount}
            placeholder="0,00"
          />
          <DecimalField
            label={RATIO_FIELD}
            name="expenseRatio"
            value={ratio}
            onChange={setRatio}
            placeholder="Ex: 1 pour 100%, 0.6 pour 60%"
          />
          <button type="submit" class="btn-success">
            Ajouter la dépense
          </button>
        </AmountForm>
      </section>

      <section class="card" data-testid="charge-regularization">
        <CardTitle>Calcul de régularisation</CardTitle>
        {/* Both buttons submit, so that an unreadable date or amount stops either. */}
        <AmountForm
          class="space-y-3"
          onSubmit={(event) =>
            void ((event as SubmitEvent).submitter?.getAttribute('name') === 'regenerate' ? regenerate() : compute())
          }
        >
          <p class="text-sm text-gray-600">
            Répartition automatique: charges de l'immeuble réparties par lot (surface si disponible, sinon parts
            égales).
          </p>
          {leaseOptions.length > 0 ? (
            <IdSelect
              label="Bail concerné"
              name="regularizationLease"
              value={bailId}
              onChange={setBailId}
              options={leaseOptions}
            />
          ) : (
            <Field label="Bail concerné">
              <select class="input" name="regularizationLease" value="">
                <option value="">Aucun bail disponible</option>
              </select>
            </Field>
          )}
          <div class="grid grid-cols-1 gap-3 md:grid-cols-2">
            <DateField
              label="Début de période"
              name="periodStart"
              value={periodStart || null}
              onChange={(day) => setPeriodStart(day ?? '')}
            />
            <DateField
              label="Fin de période"
              name="periodEnd"
              value={periodEnd || null}
              onChange={(day) => setPeriodEnd(day ?? '')}
            />
          </div>
          <DecimalField
            label={PROVISION_FIELD}
            name="provision"
            value={provision}
            onChange={setProvision}
            placeholder="0,00"
          />
          <div class="flex flex-wrap gap-2">
            <button type="submit" class="btn-primary">
              Calculer
            </button>
            <button type="submit" name="regenerate" class="btn-secondary" disabled={regenerating || bailId === null}>
              {regenerating ? 'Régénération...' : 'Régénérer les quittances impactées'}
            </button>
          </div>
          <div
            class="rounded-lg border border-gray-200 bg-gray-50 p-3 text-sm text-gray-700"
            data-testid="period-months"
          >
            {months.length > 0 ? (
              <>
                <div class="font-medium">Mois concernés: {months.length}</div>
                <div class="mt-1 text-gray-600">{months.join(', ')}</div>
              </>
            ) : (
              'Période invalide: aucun mois calculé.'
            )}
          </div>
        </AmountForm>
      </section>

      <section class="card" data-testid="charge-history">
        <CardTitle>Historique des régularisations</CardTitle>
        {lists.regularizations.length === 0 ? (
          <EmptyState
            {...emptyStatePresets.charges}
            title="Aucune régularisation"
            description="Calculez une première régularisation pour afficher l'historique."
            action={{ label: 'Calculer', onClick: () => void compute() }}
          />
        ) : (
          <ul class="max-h-[32rem] space-y-2 overflow-y-auto" data-testid="regularization-list">
            {lists.regularizations.map((r) => (
              <li key={r.id} class="rounded-lg border border-gray-200 p-3 text-sm text-gray-700">
                <div class="font-medium text-gray-900">{historyLeaseLabel(r.bail_id, lists.leases)}</div>
                <div>
                  Période: {r.period_start} → {r.period_end}
                </div>
                <div>Provision: {formatFigure(r.total_provision)} EUR</div>
                <div>Dépenses: {formatFigure(r.total_expense)} EUR</div>
                <div>Solde: {formatFigure(r.balance)} EUR</div>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section class="card xl:col-span-3" data-testid="charge-expenses">
        <CardTitle>Dépenses enregistrées</CardTitle>
        {lists.expenses.length === 0 ? (
          <EmptyState
            {...emptyStatePresets.charges}
            title="Aucune dépense"
            description="Ajoutez une première dépense pour afficher l'historique."
            action={{
              label: 'Ajouter une dépense',
              onClick: () => supplierRef.current?.scrollIntoView({ behavior: 'smooth', block: 'center' }),
            }}
          />
        ) : (
          <div class="max-h-96 overflow-y-auto rounded-lg border border-gray-100">
            <table class="w-full text-sm">
              <thead class="sticky top-0">
                <tr class="table-header">
                  <th class="px-3 py-2">Date de facture</th>
                  <th class="px-3 py-2">Fournisseur</th>
                  <th class="px-3 py-2">Immeuble</th>
                  <th class="px-3 py-2">Catégorie</th>
                  <th class="px-3 py-2 text-right">Montant (€)</th>
                  <th class="px-3 py-2 text-right">Taux de récup.</th>
                </tr>
              </thead>
              <tbody data-testid="expense-rows">
                {lists.expenses.map((e) => (
                  <tr key={e.id} class="table-row">
                    <td class="px-3 py-2">{e.invoice_date}</td>
                    <td class="px-3 py-2">{e.supplier_name}</td>
                    <td class="px-3 py-2">{e.building_label ?? EMPTY}</td>
                    <td class="px-3 py-2">{e.category_code ?? EMPTY}</td>
                    <td class="px-3 py-2 text-right tabular-nums">{formatFigure(e.amount)}</td>
                    <td class="px-3 py-2 text-right tabular-nums">{formatRatio(e.recoverable_ratio)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </section>
    </PageFrame>
  );
}
