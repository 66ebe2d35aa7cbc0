import type { Locataire, Lot } from '../../api';
import { DetailHeader } from '../../shell/detailLines';
import { formatAmount, formatDate } from '../../shell/format';
import { TENANT_TABS } from './tabs/registry';
import { statusBadgeClass, tenancyStatus } from './tenancyStatus';
import { currentBalance, lastPaymentDate, type TenantDetail, type TenantTabId } from './tenantModel';

interface TenantViewProps {
  tenant: Locataire;
  lots: Lot[];
  detail: TenantDetail;
  detailLoading: boolean;
  tab: TenantTabId;
  onTab: (tab: TenantTabId) => void;
  onEdit: () => void;
  onOpenLot: (lotId: number) => void;
}

/** The selected tenant: header, figure cards, tab bar and the shown tab. */
export function TenantView({ tenant, lots, detail, detailLoading, tab, onTab, onEdit, onOpenLot }: TenantViewProps) {
  const status = tenancyStatus(detail.bail);
  const balance = currentBalance(tenant, detail.history);
  const current = TENANT_TABS.find((t) => t.id === tab) ?? TENANT_TABS[0];
  const Panel = current.Panel;

  return (
    <div class="space-y-5" data-testid="tenant-view">
      <DetailHeader title={tenant.nom} subtitle={tenant.logement || tenant.adresse || '—'} onEdit={onEdit} titleTestId="tenant-name">
        <span class={`badge ${statusBadgeClass[status]}`} data-testid="tenancy-status">
          {status}
        </span>
      </DetailHeader>

      <div class="grid grid-cols-2 gap-3 xl:grid-cols-4">
        <Figure label="Total mensuel" value={formatAmount(tenant.loyer + tenant.charges)} />
        <Figure
          label="Encours actuel"
          value={formatAmount(balance)}
          colour={balance > 0 ? 'text-red-600' : 'text-green-600'}
        />
        <Figure label="Dépôt de garantie" value={formatAmount(detail.bail?.depot_garantie ?? 0)} />
        <Figure label="Dernier paiement" value={formatDate(lastPaymentDate(detail.history))} />
      </div>

      <nav class="flex gap-1 overflow-x-auto border-b border-gray-200" role="tablist">
        {TENANT_TABS.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            title={t.label}
            aria-selected={t.id === current.id}
            data-tab={t.id}
            class={`-mb-px border-b-2 px-2 py-2 text-sm font-medium whitespace-nowrap ${
              t.id === current.id ? 'border-blue-600 text-blue-600' : 'border-transparent text-gray-500 hover:text-gray-700'
            }`}
            onClick={() => onTab(t.id)}
          >
            {t.label}
          </button>
        ))}
      </nav>

      {detailLoading ? <p class="text-sm text-gray-500">Chargement des données détaillées…</p> : null}
      <div role="tabpanel" data-panel={current.id}>
        {Panel ? <Panel key={`${current.id}-${tenant.id}`} tenant={tenant} lots={lots} detail={detail} onOpenLot={onOpenLot} /> : null}
      </div>
    </div>
  );
}

function Figure({ label, value, colour = 'text-gray-900' }: { label: string; value: string; colour?: string }) {
  return (
    <div class="rounded-lg border border-gray-100 bg-gray-50 p-3" data-figure={label}>
      <div class="text-xs text-gray-500">{label}</div>
      <div class={`mt-1 text-base font-semibold whitespace-nowrap ${colour}`}>{value}</div>
    </div>
  );
}
