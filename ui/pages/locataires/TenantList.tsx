import type { Locataire, Lot } from '../../api';
import { formatAmount, orDash } from '../../shell/format';
import { ListCardHeader, RowDeleteButton, SearchField, selectableRowClass, stickyEndCell } from '../../shell/listCard';
import { buildingChoices, labelOfLot, type BuildingFilter } from './tenantModel';

interface TenantListProps {
  shown: Locataire[];
  lots: Lot[];
  loading: boolean;
  selectedId: number | null;
  search: string;
  filter: BuildingFilter;
  onSearch: (text: string) => void;
  onFilter: (filter: BuildingFilter) => void;
  onSelect: (tenant: Locataire) => void;
  onDelete: (tenant: Locataire) => void;
  onNew: () => void;
}

/** The list card: building filter, search, and one row per shown tenant. */
export function TenantList(props: TenantListProps) {
  const { shown, lots, loading, selectedId, search, filter } = props;
  return (
    <section class="card min-w-0 p-0">
      <ListCardHeader title="Locataires">
        <select
          class="input w-auto"
          aria-label="Immeuble"
          value={filter}
          onChange={(event) => props.onFilter(event.currentTarget.value)}
        >
          <option value="all">Tous les immeubles</option>
          <option value="none">Sans lot associé</option>
          {buildingChoices(lots).map((b) => (
            <option key={b.value} value={b.value}>
              {b.label}
            </option>
          ))}
        </select>
        <SearchField value={search} onChange={props.onSearch} />
        <button type="button" class="btn-primary" onClick={props.onNew}>
          + Nouveau
        </button>
      </ListCardHeader>
      <div class="overflow-x-auto">
        <table class="w-full text-sm" data-testid="tenant-table">
          <thead>
            <tr class="table-header">
              <th class="px-1.5 py-2">Nom</th>
              <th class="px-1.5 py-2">Lot / Immeuble</th>
              <th class="px-1.5 py-2">Ville</th>
              <th class="px-1.5 py-2 text-right">Loyer + charges</th>
              <th class="px-1.5 py-2">Contact</th>
              <th class={`${stickyEndCell} px-1.5 py-2`}>Actions</th>
            </tr>
          </thead>
          <tbody>
            {!loading && shown.length === 0 ? (
              <tr>
                <td colSpan={6} class="px-4 py-8 text-center text-gray-400">
                  Aucun résultat
                </td>
              </tr>
            ) : (
              shown.map((tenant) => {
                const selected = tenant.id === selectedId;
                return (
                  <tr
                    key={tenant.id}
                    data-tenant-id={tenant.id}
                    data-selected={selected ? 'true' : 'false'}
                    class={selectableRowClass(selected)}
                    onClick={() => props.onSelect(tenant)}
                  >
                    <td class="px-1.5 py-2 font-medium text-gray-900">{tenant.nom}</td>
                    <td class="px-1.5 py-2 text-gray-700">{orDash(labelOfLot(lots, tenant.lot_id))}</td>
                    <td class="px-1.5 py-2 text-gray-700">{tenant.ville}</td>
                    <td class="px-1.5 py-2 text-right whitespace-nowrap text-gray-900">
                      {formatAmount(tenant.loyer + tenant.charges)}
                    </td>
                    <td class="max-w-24 truncate px-1.5 py-2 text-gray-700" title={tenant.email}>
                      {orDash(tenant.email)}
                    </td>
                    <td class={`${stickyEndCell} px-1.5 py-2`}>
                      <RowDeleteButton onDelete={() => props.onDelete(tenant)} />
                    </td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </div>
    </section>
  );
}
