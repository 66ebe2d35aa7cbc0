import { useEffect, useMemo, useState } from 'preact/hooks';
import { getPaymentHistory, listQuittances, type PaymentHistory, type Quittance } from '../../../api';
import { YearSelect } from '../../../shell/fields';
import { EMPTY, formatAmount, formatDate } from '../../../shell/format';
import { useFailureNotice } from '../../../shell/notifications';
import { useLatest } from '../../../shell/useLatest';
import { paymentMethodLabel } from '../../../shell/paymentMethods';
import { hasComment, monthLabel, noPaymentText, paymentStatus, paymentYears, receiptsByMonth } from './recordsModel';
import { ReceiptFileLink, SummaryCard } from './tabParts';
import type { TenantTabProps } from './tabProps';

const STATUS_BADGE = {
  green: 'bg-green-100 text-green-700',
  orange: 'bg-orange-100 text-orange-700',
  red: 'bg-red-100 text-red-700',
} as const;

/** What the table shows: a year's months and receipts; "" (all years) takes the page's months. */
interface Listed {
  year: string;
  history: PaymentHistory | null;
  receipts: Map<string, Quittance>;
}

/** The tenant's months: what was due, what was paid, and the month's receipt. */
export function PaymentsTab({ tenant, detail, detailLoading }: TenantTabProps) {
  const fail = useFailureNotice('bare');
  // The last answer stays shown when a later request fails.
  const [listed, setListed] = useState<Listed | null>(null);
  const [year, setYear] = useState('');
  const [loading, setLoading] = useState(false);
  const years = useMemo(() => paymentYears(new Date()), []);

  // Only the answer for the latest year is kept, and none once the tab is gone.
  const loads = useLatest();
  useEffect(() => {
    setLoading(true);
    const annee = year === '' ? null : year;
    const months = annee === null ? Promise.resolve(null) : getPaymentHistory(tenant.id, annee);
    void loads
      .run(() => Promise.all([months, listQuittances(tenant.id, annee)]))
      .then((answer) => {
        if (answer.kind === 'overtaken') return;
        if (answer.kind === 'value')
          setListed({ year, history: answer.value[0], receipts: receiptsByMonth(answer.value[1]) });
        else fail(answer.reason);
        setLoading(false);
      });
  }, [tenant.id, year, fail, loads]);

  const history = listed === null ? null : listed.year === '' ? detail.history : listed.history;
  const receipts = listed?.receipts ?? new Map<string, Quittance>();
  const entries = history?.entries ?? [];
  const withComments = entries.some(hasComment);
  const columns = withComments ? 9 : 8;

  return (
    <div class="space-y-4" data-testid="tab-paiements">
      <div class="flex items-center justify-between gap-3">
        <span class="text-sm text-gray-500">Historique de {tenant.nom}</span>
        <YearSelect label="Année :" value={year} years={years} onChange={setYear} />
      </div>

      {loading || (year === '' && detailLoading) ? (
        <p class="text-sm text-gray-500">Chargement…</p>
      ) : history ? (
        <>
          <div class="overflow-x-auto rounded-lg border border-gray-100">
            {/* Small type, tight cells, plain-case headings and a month that may go over its year keep the nine columns within the card from 1600 px. */}
            <table class="tenant-detail-table w-full text-xs">
              <thead>
                <tr class="table-header text-[11px] tracking-normal normal-case">
                  <th class="px-1 py-2">Période</th>
                  <th class="px-1 py-2 text-right">Dû</th>
                  <th class="px-1 py-2 text-right">Versé</th>
                  <th class="px-1 py-2">Reste</th>
                  <th class="px-1 py-2 text-right">Encours</th>
                  <th class="px-1 py-2">Payé le</th>
                  <th class="px-1 py-2">Moyen</th>
                  {withComments ? <th class="px-1 py-2">Com.</th> : null}
                  <th class="px-1 py-2">Quittance</th>
                </tr>
              </thead>
              <tbody>
                {entries.length === 0 ? (
                  <tr>
                    <td colSpan={columns} class="px-3 py-6 text-center text-gray-500">
                      {noPaymentText(year)}
                    </td>
                  </tr>
                ) : (
                  entries.map((entry) => {
                    const status = paymentStatus(entry);
                    const receipt = receipts.get(entry.mois);
                    const means = entry.paiement_moyen ? paymentMethodLabel(entry.paiement_moyen) : null;
                    return (
                      <tr key={entry.id} class="table-row" data-mois={entry.mois}>
                        <td class="px-1 py-2 font-medium whitespace-normal text-gray-900">{monthLabel(entry.mois)}</td>
                        <td class="px-1 py-2 text-right tabular-nums">{formatAmount(entry.total_du)}</td>
                        <td class="px-1 py-2 text-right tabular-nums">{formatAmount(entry.total_percu)}</td>
                        <td class="px-1 py-2">
                          <span class={`badge px-2 ${STATUS_BADGE[status.tone]}`}>{status.label}</span>
                        </td>
                        <td
                          class={`px-1 py-2 text-right tabular-nums ${entry.encours_cumule > 0 ? 'text-red-600' : 'text-green-600'}`}
                        >
                          {formatAmount(entry.encours_cumule)}
                        </td>
                        <td class="px-1 py-2">{entry.paiement_date ? formatDate(entry.paiement_date) : EMPTY}</td>
                        <td class="max-w-28 truncate px-1 py-2" title={means ?? undefined}>
                          {means ?? EMPTY}
                        </td>
                        {withComments ? (
                          <td class="px-1 py-2">
                            {hasComment(entry) ? <span title={entry.commentaire ?? ''}>📝</span> : EMPTY}
                          </td>
                        ) : null}
                        <td class="px-1 py-2">
                          {receipt?.pdf_path ? (
                            <ReceiptFileLink path={receipt.pdf_path} title="Ouvrir la quittance" />
                          ) : (
                            EMPTY
                          )}
                        </td>
                      </tr>
                    );
                  })
                )}
              </tbody>
            </table>
          </div>

          {entries.length > 0 ? (
            <div class="grid grid-cols-2 gap-3 xl:grid-cols-4">
              <SummaryCard label="Total dû">{formatAmount(history.total_du)}</SummaryCard>
              <SummaryCard label="Total perçu">{formatAmount(history.total_percu)}</SummaryCard>
              <SummaryCard label="Reste" colour={history.total_reste > 0 ? 'text-red-600' : 'text-green-600'}>
                {formatAmount(history.total_reste)}
              </SummaryCard>
              <SummaryCard label="Encours" colour={history.encours_final > 0 ? 'text-orange-600' : 'text-green-600'}>
                {formatAmount(history.encours_final)}
              </SummaryCard>
            </div>
          ) : null}
        </>
      ) : null}
    </div>
  );
}
