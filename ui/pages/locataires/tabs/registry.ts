import type { ComponentType } from 'preact';
import type { TenantTabId } from '../tenantModel';
import { IdentityTab } from './IdentityTab';
import { LeaseTab } from './LeaseTab';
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
  { id: 'paiements', label: 'Paiements', Panel: null },
  { id: 'quittances', label: 'Quittances', Panel: null },
  { id: 'documents', label: 'Documents', Panel: null },
  { id: 'historique', label: 'Historique', Panel: null },
];
