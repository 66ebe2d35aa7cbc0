import type { Locataire, Lot } from '../../api';
import { DetailHeader } from '../../shell/detailLines';
import { formatAmount, formatDate } from '../../shell/format';
import { TabBar } from '../../shell/TabBar';
import { TENANT_TABS } from './tabs/registry';
import { SummaryCard } from './tabs/tabParts';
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
  onDetailChanged: () => Promise<void>;
}

/** The selected tenant: header, figure cards, tab bar and the shown tab. */
export function TenantView({
  tenant,
  lots,
  detail,
  detailLoading,
  tab,
  onTab,
  onEdit,
  onOpenLot,
  onDetailChanged,
}: TenantViewProps) {
  const status = tenancyStatus(detail.bail);
  const balance = currentBalance(tenant, detail.history);
  const current = TENANT_TABS.find((t) => t.id === tab) ?? TENANT_TABS[0];
  const Panel = current.Panel;

  return (
    <div class="space-y-5" data-testid="tenant-view">
      <DetailHeader
        title={tenant.nom}
        subtitle={tenant.logement || tenant.adresse || '—'}
        onEdit={onEdit}
        titleTestId="tenant-name"
      >
        <span class={`badge ${statusBadgeClass[status]}`} data-testid="tenancy-status">
          {status}
        </span>
      </DetailHeader>

      <div class="grid grid-cols-2 gap-3 xl:grid-cols-4">
        <SummaryCard tag="data-figure" label="Total mensuel">
          {formatAmount(tenant.loyer + tenant.charges)}
        </SummaryCard>
        <SummaryCard tag="data-figure" label="Encours actuel" colour={balance > 0 ? 'text-red-600' : 'text-green-600'}>
          {formatAmount(balance)}
        </SummaryCard>
        <SummaryCard tag="data-figure" label="Dépôt de garantie">
          {formatAmount(detail.bail?.depot_garantie ?? 0)}
        </SummaryCard>
        <SummaryCard tag="data-figure" label="Dernier paiement">
          {formatDate(lastPaymentDate(detail.history))}
        </SummaryCard>
      </div>

      <TabBar
        tabs={TENANT_TABS}
        current={current.id}
        onSelect={onTab}
        class="flex gap-1 overflow-x-auto"
        tabClass="px-2 py-2 whitespace-nowrap"
        titled
      />

      {detailLoading ? <p class="text-sm text-gray-500">Chargement des données détaillées…</p> : null}
      <div role="tabpanel" data-panel={current.id}>
        {Panel ? (
          <Panel
            key={`${current.id}-${tenant.id}`}
            tenant={tenant}
            lots={lots}
            detail={detail}
            detailLoading={detailLoading}
            onOpenLot={onOpenLot}
            onDetailChanged={onDetailChanged}
          />
        ) : null}
      </div>
    </div>
  );
}
