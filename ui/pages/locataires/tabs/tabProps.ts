import type { Locataire, Lot } from '../../../api';
import type { TenantDetail } from '../tenantModel';

/** What the page hands the shown tab; it is mounted anew for each tenant and each showing. */
export interface TenantTabProps {
  tenant: Locataire;
  lots: Lot[];
  /** The page's lease and months of the tenant, each null until loaded. */
  detail: TenantDetail;
  /** While true, `detail` is not yet the tenant's. */
  detailLoading: boolean;
  onOpenLot: (lotId: number) => void;
  /** Asks the page for the lease and months again, after a tab saved one of them. */
  onDetailChanged: () => Promise<void>;
}
