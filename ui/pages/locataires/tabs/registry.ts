import type { ComponentType } from 'preact';
import type { TenantTabId } from '../tenantModel';
import { DocumentsTab } from './DocumentsTab';
import { HistoryTab } from './HistoryTab';
import { IdentityTab } from './IdentityTab';
import { LeaseTab } from './LeaseTab';
import { PaymentsTab } from './PaymentsTab';
import { ReceiptsTab } from './ReceiptsTab';
import type { TenantTabProps } from './tabProps';

export interface TenantTab {
  id: TenantTabId;
  label: string;
  /** Null while the tab has no content yet: its button shows an empty panel. */
  Panel: ComponentType<TenantTabProps> | null;
}

/** The tabs of a selected tenant, in their order. */
export const TENANT_TABS: readonly TenantTab[] = [
  { id: 'infos', label: 'Identité', Panel: IdentityTab },
  { id: 'bail', label: 'Bail', Panel: LeaseTab },
  { id: 'paiements', label: 'Paiements', Panel: PaymentsTab },
  { id: 'quittances', label: 'Quittances', Panel: ReceiptsTab },
  { id: 'documents', label: 'Documents', Panel: DocumentsTab },
  { id: 'historique', label: 'Historique', Panel: HistoryTab },
];
