import type { AuditLogEntry } from '../../api';

export const AUDIT_PAGE_SIZE = 50;

export const AUDIT_TYPES = [
  { value: 'locataire', label: 'Locataire' },
  { value: 'loyer', label: 'Loyer' },
  { value: 'travaux', label: 'Travaux' },
  { value: 'quittance', label: 'Quittance' },
  { value: 'smtp_config', label: 'Config SMTP' },
  { value: 'bailleur', label: 'Bailleur' },
  { value: 'security', label: 'Sécurité' },
];

const ACTIONS: Record<string, { label?: string; colour: string }> = {
  CREATE: { colour: 'bg-green-100 text-green-700' },
  UPDATE: { colour: 'bg-blue-100 text-blue-700' },
  DELETE: { colour: 'bg-red-100 text-red-700' },
  ENVOYEE: { colour: 'bg-indigo-100 text-indigo-700' },
  ARCHIVEE: { colour: 'bg-gray-100 text-gray-700' },
  VALIDEE: { colour: 'bg-amber-100 text-amber-700' },
  GENEREE: { colour: 'bg-cyan-100 text-cyan-700' },
  AUTH_FAIL: { label: 'Échec auth', colour: 'bg-amber-100 text-amber-700' },
  AUTH_LOCKOUT: { label: 'Blocage auth', colour: 'bg-red-100 text-red-700' },
  AUTH_BLOCKED: { label: 'Tentative bloquée', colour: 'bg-orange-100 text-orange-700' },
  AUTH_SUCCESS: { label: 'Auth réussie', colour: 'bg-emerald-100 text-emerald-700' },
};

export function actionBadge(code: string): { label: string; colour: string } {
  const known = Object.hasOwn(ACTIONS, code) ? ACTIONS[code] : undefined;
  if (!known) return { label: code, colour: 'bg-gray-100 text-gray-600' };
  return { label: known.label ?? code, colour: known.colour };
}

export function typeLabel(entityType: string): string {
  return AUDIT_TYPES.find((t) => t.value === entityType)?.label ?? entityType;
}

export function designation(entry: Pick<AuditLogEntry, 'entity_type' | 'entity_label'>): string {
  if (entry.entity_type === 'security' && entry.entity_label === 'app_unlock') return 'Déverrouillage application';
  return entry.entity_label || '—';
}

export function countText(total: number): string {
  return `${total} entrée${total === 1 ? '' : 's'}`;
}

export function pageCount(total: number): number {
  return Math.ceil(total / AUDIT_PAGE_SIZE);
}
