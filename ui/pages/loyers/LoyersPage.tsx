import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import {
  deleteDepense,
  listDepenses,
  listLocataires,
  listLots,
  listLoyers,
  listRentPeriods,
  upsertDepense,
  upsertLoyer,
  type Depense,
  type Locataire,
  type LoyerMensuel,
  type Lot,
  type RentPeriod,
} from '../../api';
import { DateField, MonthField } from '../../shell/dateFields';
import { AmountForm, AmountInput, Field, TextField } from '../../shell/fields';
import { dayKey, formatAmount, monthKey } from '../../shell/format';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { useLatest } from '../../shell/useLatest';
import {
  PAIEMENT_MOYENS,
  buildLoyerForm,
  findMonthRow,
  findPeriod,
  isMonthKey,
  monthFigures,
  parseAmountInput,
  resetPaymentFields,
  tenantOptionLabel,
  type PaymentFields,
} from './rentEntryModel';
import { PageFrame } from '../../shell/PageFrame';

function RentFigureTile({ label, value, alert }: { label: string; value: number; alert?: boolean }) {
  const warn = alert === true && value > 0;
  return (
    <div class="rounded-lg border border-gray-200 bg-gray-50 p-3" data-figure={label}>
      <div class="text-xs font-medium text-gray-500">{label}</div>
      <div
        class={`mt-1 text-lg font-semibold ${warn ? 'text-red-600' : 'text-gray-900'}`}
        data-testid="figure-value"
        data-alert={warn ? 'true' : 'false'}
      >
        {formatAmount(value)}
      </div>
    </div>
  );
}

/** One tenant's month at a time: what is due, what was received, and the month's expense lines. */
export function LoyersPage() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [tenants, setTenants] = useState<Locataire[]>([]);
  const [lots, setLots] = useState<Lot[]>([]);
  const [rows, setRows] = useState<LoyerMensuel[]>([]);
  const [periods, setPeriods] = useState<RentPeriod[]>([]);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [month, setMonth] = useState(() => monthKey(new Date()));
  const [fields, setFields] = useState<PaymentFields>(() => ({
    tenantAmount: '',
    cafAmount: '',
    fullPayment: true,
    paymentDate: dayKey(new Date()),
    paymentMethod: 'virement',
  }));
  const [lines, setLines] = useState<Depense[]>([]);
  const [lineLabel, setLineLabel] = useState('');
  const [lineAmount, setLineAmount] = useState('');
  // Only the answer to the latest request for lines is kept.
  const lineLoads = useLatest();

  const loadRows = useCallback(async () => {
    try {
      setRows(await listLoyers());
    } catch (e) {
      fail(e);
    }
  }, [fail]);

  const loadLines = useCallback(async () => {
    if (selectedId === null || !isMonthKey(month)) {
      lineLoads.drop();
      setLines([]);
      return;
    }
    await lineLoads.apply(() => listDepenses(selectedId, month), setLines, fail);
  }, [selectedId, month, fail, lineLoads]);

  useEffect(() => {
    listLocataires().then((list) => {
      setTenants(list);
      setSelectedId((id) => id ?? list[0]?.id ?? null);
    }, fail);
    listLots(null).then(setLots, fail);
    listRentPeriods().then(setPeriods, fail);
    void loadRows();
  }, [fail, loadRows]);

  useEffect(() => {
    void loadLines();
  }, [loadLines]);

  const tenant = useMemo(() => tenants.find((t) => t.id === selectedId), [tenants, selectedId]);
  const monthRow = useMemo(() => findMonthRow(rows, selectedId, month), [rows, selectedId, month]);
  const period = useMemo(() => findPeriod(periods, selectedId, month), [periods, selectedId, month]);
  const figures = monthFigures({ tenant, monthRow, period, lines, cafAmount: fields.cafAmount });

  // A new look-up of the month, another tenant or another total puts the form
  // back to the stored month, or to a full payment of what is due.
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new look-up resets the form even when the row and total are the same.
  useEffect(() => {
    setFields(resetPaymentFields(tenant, monthRow, figures.monthTotal, dayKey(new Date())));
  }, [rows, selectedId, month, tenant, monthRow, figures.monthTotal]);

  const set = <K extends keyof PaymentFields>(key: K, value: PaymentFields[K]) =>
    setFields((f) => ({ ...f, [key]: value }));

  const saveMonth = async () => {
    if (selectedId === null) return;
    const request = buildLoyerForm(selectedId, month, fields, figures, monthRow);
    if (!request.ok) {
      notify.error(request.message);
      return;
    }
    try {
      await upsertLoyer(request.form);
    } catch (e) {
      fail(e);
      return;
    }
    notify.success('Loyer enregistré');
    await Promise.all([loadRows(), loadLines()]);
  };

  const addLine = async () => {
    if (selectedId === null) return;
    if (lineLabel.trim() === '') {
      notify.error('Libellé de dépense obligatoire');
      return;
    }
    try {
      await upsertDepense({
        id: null,
        locataire_id: selectedId,
        mois: month,
        label: lineLabel,
        montant: parseAmountInput(lineAmount),
      });
    } catch (e) {
      fail(e);
      return;
    }
    setLineLabel('');
    setLineAmount('');
    await Promise.all([loadRows(), loadLines()]);
    notify.success('Dépense ajoutée');
  };

  const removeLine = async (line: Depense) => {
    try {
      await deleteDepense(line.id, line.locataire_id, line.mois);
    } catch (e) {
      fail(e);
      return;
    }
    await Promise.all([loadRows(), loadLines()]);
    notify.success('Dépense supprimée');
  };

  return (
    <PageFrame layout="columns-3-wide" data-testid="loyers-page" data-month={month}>
      <section class="card 2xl:col-span-2" data-testid="saisie-mensuelle">
        <h2 class="mb-4 text-lg font-semibold text-gray-800">Saisie mensuelle</h2>
        <AmountForm class="space-y-4" onSubmit={() => void saveMonth()}>
          <div class="grid grid-cols-1 gap-3 md:grid-cols-2">
            <Field label="Locataire">
              <select
                class="input"
                name="locataire"
                value={selectedId === null ? '' : String(selectedId)}
                onChange={(event) => {
                  const id = Number.parseInt(event.currentTarget.value, 10);
                  setSelectedId(Number.isNaN(id) ? null : id);
                }}
              >
                {tenants.map((t) => (
                  <option key={t.id} value={String(t.id)}>
                    {tenantOptionLabel(t, lots)}
                  </option>
                ))}
              </select>
            </Field>
            <MonthField label="Mois" name="mois" value={month} onChange={setMonth} />
          </div>

          <div class="grid grid-cols-1 gap-3 md:grid-cols-2">
            <div class="rounded-lg border border-blue-200 bg-blue-50 p-3">
              <div class="text-xs font-medium text-blue-700">Paiement attendu locataire</div>
              <div class="mt-1 text-xl font-semibold text-blue-900" data-testid="paiement-attendu">
                {formatAmount(figures.expectedFromTenant)}
              </div>
            </div>
            <div class="rounded-lg border border-gray-200 bg-gray-50 p-3">
              <div class="text-xs font-medium text-gray-600">Total du mois (loyer + charges + dépenses)</div>
              <div class="mt-1 text-xl font-semibold text-gray-900" data-testid="total-du-mois">
                {formatAmount(figures.monthTotal)}
              </div>
            </div>
          </div>

          {figures.cafShown ? (
            <Field label="Montant CAF (configuré sur le locataire)">
              <AmountInput
                label="Montant CAF"
                name="montantCaf"
                text={fields.cafAmount}
                onText={(text) => set('cafAmount', text)}
              />
            </Field>
          ) : null}

          <label class="flex items-center gap-2 text-sm text-gray-700">
            <input
              type="checkbox"
              name="paiementComplet"
              checked={fields.fullPayment}
              onChange={(event) => set('fullPayment', event.currentTarget.checked)}
            />
            Paiement complet du loyer reçu
          </label>

          {fields.fullPayment ? null : (
            <Field label="Montant partiel versé par le locataire">
              <AmountInput
                label="Montant partiel versé par le locataire"
                name="montantPartiel"
                text={fields.tenantAmount}
                onText={(text) => set('tenantAmount', text)}
              />
            </Field>
          )}

          <div class="grid grid-cols-1 gap-3 md:grid-cols-2">
            <DateField
              label="Date du paiement"
              name="paiementDate"
              value={fields.paymentDate || null}
              onChange={(day) => set('paymentDate', day ?? '')}
            />
            <Field label="Moyen de paiement">
              <select
                class="input"
                name="paiementMoyen"
                value={fields.paymentMethod}
                onChange={(event) => set('paymentMethod', event.currentTarget.value)}
              >
                {PAIEMENT_MOYENS.map((m) => (
                  <option key={m.code} value={m.code}>
                    {m.label}
                  </option>
                ))}
              </select>
            </Field>
          </div>

          <button type="submit" class="btn-primary">
            Enregistrer le mois
          </button>

          <div class="grid grid-cols-2 gap-3 lg:grid-cols-4">
            <RentFigureTile label="Total dû" value={figures.totalDu} />
            <RentFigureTile label="Total perçu" value={figures.received} />
            <RentFigureTile label="Reste à charge" value={figures.remainder} alert />
            <RentFigureTile label="Encours cumulé" value={figures.balance} alert />
          </div>
        </AmountForm>
      </section>

      <section class="card" data-testid="depenses">
        <h2 class="mb-4 text-lg font-semibold text-gray-800">Dépenses complémentaires</h2>
        <AmountForm class="space-y-3" onSubmit={() => void addLine()}>
          <TextField label="Libellé" name="depenseLabel" value={lineLabel} onChange={setLineLabel} />
          <Field label="Montant">
            <AmountInput label="Montant" name="depenseMontant" text={lineAmount} onText={setLineAmount} />
          </Field>
          <button type="submit" class="btn-success">
            Ajouter dépense
          </button>
        </AmountForm>
        <div class="mt-4 border-t border-gray-100 pt-4">
          {lines.length === 0 ? (
            <p class="text-sm text-gray-500">Aucune dépense pour cette période.</p>
          ) : (
            <ul class="space-y-2" data-testid="depense-list">
              {lines.map((line) => (
                <li key={line.id} class="flex items-center justify-between gap-3 rounded-lg border border-gray-200 p-2">
                  <span class="min-w-0 flex-1 truncate text-sm text-gray-800">{line.label}</span>
                  <span class="text-sm font-medium text-gray-900">{formatAmount(line.montant)}</span>
                  <button type="button" class="btn-danger btn-sm" onClick={() => void removeLine(line)}>
                    Supprimer
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      </section>
    </PageFrame>
  );
}
