import { invoke } from './invoke';

/** The fields that close every stored document record: its expiry, its comment, how near the expiry is. */
export interface DocumentExpiry {
  expiration_date: string | null;
  comment: string;
  is_expired: boolean;
  expires_soon: boolean;
  days_until_expiration: number | null;
}

export interface WorkDocument extends DocumentExpiry {
  id: number;
  work_id: number;
  document_type: string;
  file_path: string;
  original_filename: string;
  uploaded_at: string;
}

export interface ContractorDocument extends DocumentExpiry {
  id: number;
  contractor_id: number;
  document_type: string;
  file_path: string;
  original_filename: string;
}

export interface GedDocument extends DocumentExpiry {
  id: number;
  scope: 'travaux' | 'artisan' | string;
  owner_id: number;
  owner_label: string;
  document_type: string;
  original_filename: string;
  file_path: string;
  uploaded_at: string;
}

export interface ContractDocument {
  id: number;
  entity_type: string;
  entity_id: number;
  doc_type: string;
  title: string;
  file_path: string;
  expiration_date: string | null;
  comment: string;
}

export interface ExpiringContractDocument {
  id: number;
  title: string;
  expiration_date: string;
  days_remaining: number;
}

export async function getDocumentStoragePath(): Promise<string | null> {
  return invoke('get_document_storage_path', {});
}

export async function getEffectiveDocumentStoragePath(): Promise<string> {
  return invoke('get_effective_document_storage_path', {});
}

export async function saveDocumentStoragePath(path?: string | null): Promise<null> {
  return invoke('save_document_storage_path', { path: path ?? null });
}

export async function addWorkDocument(
  workId: number,
  documentType: string,
  sourceFilePath: string,
  originalFilename?: string | null,
  expirationDate?: string | null,
  comment?: string | null,
): Promise<number> {
  return invoke('add_work_document', {
    workId,
    documentType,
    sourceFilePath,
    originalFilename: originalFilename ?? null,
    expirationDate: expirationDate ?? null,
    comment: comment ?? null,
  });
}

export async function deleteWorkDocument(id: number): Promise<null> {
  return invoke('delete_work_document', { id });
}

export async function listWorkDocuments(workId: number): Promise<WorkDocument[]> {
  return invoke('list_work_documents', { workId });
}

export async function addContractorDocument(
  contractorId: number,
  documentType: string,
  sourceFilePath: string,
  originalFilename?: string | null,
  expirationDate?: string | null,
  comment?: string | null,
): Promise<number> {
  return invoke('add_contractor_document', {
    contractorId,
    documentType,
    sourceFilePath,
    originalFilename: originalFilename ?? null,
    expirationDate: expirationDate ?? null,
    comment: comment ?? null,
  });
}

export async function deleteContractorDocument(id: number): Promise<null> {
  return invoke('delete_contractor_document', { id });
}

export interface GedListOptions {
  scope?: string | null;
  documentType?: string | null;
}

export async function listAllDocumentsGed(options: GedListOptions = {}): Promise<GedDocument[]> {
  return invoke('list_all_documents_ged', {
    scope: options.scope ?? null,
    documentType: options.documentType ?? null,
  });
}

/** The page has no comment field: `comment` always goes as null. */
export async function addContractDocument(
  entityType: string,
  entityId: number,
  docType: string,
  title: string,
  sourceFilePath: string,
  expirationDate?: string | null,
): Promise<number> {
  return invoke('add_contract_document', {
    entityType,
    entityId,
    docType,
    title,
    sourceFilePath,
    expirationDate: expirationDate ?? null,
    comment: null,
  });
}

/** Always every entity: the page filters the register itself. */
export async function listContractDocuments(): Promise<ContractDocument[]> {
  return invoke('list_contract_documents', { entityType: null, entityId: null });
}

export async function listExpiringContractDocuments(days?: number | null): Promise<ExpiringContractDocument[]> {
  return invoke('list_expiring_contract_documents', { days: days ?? null });
}
