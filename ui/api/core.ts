import { invoke } from './invoke';

export interface Owner {
  id: number;
  name: string;
  legal_type: string;
  email: string;
  phone: string;
  active: boolean;
}

export interface OwnerForm {
  id?: number | null;
  name: string;
  legal_type: string;
  email: string;
  phone: string;
  active: boolean;
}

export interface TrashEntry {
  id: number;
  entity_type: string;
  entity_id: number;
  owner_id: number | null;
  deleted_at: string;
  reason: string;
}

export interface AuditLogEntry {
  id: number;
  timestamp: string;
  action: string;
  entity_type: string;
  entity_id: number | null;
  entity_label: string;
  details: string;
}

export interface AuditLogPage {
  entries: AuditLogEntry[];
  total: number;
}

export interface AuditLogOptions {
  limit?: number;
  offset?: number;
  entityType?: string | null;
}

export async function getAuditLog(options: AuditLogOptions = {}): Promise<AuditLogPage> {
  // `limit` stays out when absent so that the back end applies its own page size.
  return invoke('get_audit_log', {
    limit: options.limit,
    offset: options.offset ?? 0,
    entityType: options.entityType ?? null,
  });
}

export async function listOwners(): Promise<Owner[]> {
  return invoke('list_owners', {});
}

export async function saveOwner(form: OwnerForm): Promise<number> {
  return invoke('save_owner', { form });
}

export async function getActiveOwnerId(): Promise<number | null> {
  return invoke('get_active_owner_id', {});
}

export async function setActiveOwnerId(ownerId: number): Promise<null> {
  return invoke('set_active_owner_id', { ownerId });
}

export async function listTrashEntries(): Promise<TrashEntry[]> {
  return invoke('list_trash_entries', {});
}

export async function restoreEntity(trashId: number): Promise<null> {
  return invoke('restore_entity', { trashId });
}

export async function purgeTrashEntry(trashId: number): Promise<null> {
  return invoke('purge_trash_entry', { trashId });
}
