import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as api from '../api';
import { appVersion, openPath, openUrl } from '../shell/opener';

// What the bridge receives, as it sends it: the arguments go through JSON.
let calls: { cmd: string; args: unknown }[] = [];
let answer: (cmd: string) => Promise<unknown> = () => Promise.resolve(null);

beforeEach(() => {
  calls = [];
  answer = () => Promise.resolve(null);
  globalThis.__FENWARA__ = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      return answer(cmd);
    },
  };
});

afterEach(() => {
  globalThis.__FENWARA__ = undefined;
});

describe('client functions', () => {
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ['audit log without options', () => api.getAuditLog(), 'get_audit_log', { offset: 0, entityType: null }],
    [
      'audit log page',
      () => api.getAuditLog({ limit: 50, offset: 100, entityType: 'security' }),
      'get_audit_log',
      { limit: 50, offset: 100, entityType: 'security' },
    ],
    [
      'documents list without options',
      () => api.listAllDocumentsGed(),
      'list_all_documents_ged',
      { scope: null, documentType: null },
    ],
    [
      'documents list by scope',
      () => api.listAllDocumentsGed({ scope: 'artisan' }),
      'list_all_documents_ged',
      { scope: 'artisan', documentType: null },
    ],
    ['rents', () => api.listLoyers(), 'list_loyers', { locataireId: null, mois: null }],
    [
      'contract documents',
      () => api.listContractDocuments(),
      'list_contract_documents',
      { entityType: null, entityId: null },
    ],
    [
      'matching rule',
      () => api.createBankMatchingRule('LOYER', 'rent_paid'),
      'create_bank_matching_rule',
      { keyword: 'LOYER', targetStatus: 'rent_paid', assignmentType: null, chargeCategoryId: null },
    ],
    [
      'contract document',
      () => api.addContractDocument('bail', 12, 'contrat', 't', '/tmp/a.pdf'),
      'add_contract_document',
      {
        entityType: 'bail',
        entityId: 12,
        docType: 'contrat',
        title: 't',
        sourceFilePath: '/tmp/a.pdf',
        expirationDate: null,
        comment: null,
      },
    ],
    [
      'rule update defaults',
      () => api.updateBankMatchingRule(3, 'EDF', 'charge_detected', 'charge'),
      'update_bank_matching_rule',
      {
        ruleId: 3,
        keyword: 'EDF',
        targetStatus: 'charge_detected',
        assignmentType: 'charge',
        chargeCategoryId: null,
        active: true,
      },
    ],
    [
      'rule update inactive',
      () => api.updateBankMatchingRule(3, 'EDF', 's', 'a', 9, false),
      'update_bank_matching_rule',
      { ruleId: 3, keyword: 'EDF', targetStatus: 's', assignmentType: 'a', chargeCategoryId: 9, active: false },
    ],
    [
      'IRL index without source',
      () => api.upsertIrlIndex(2024, 2, 145.17),
      'upsert_irl_index',
      { year: 2024, quarter: 2, value: 145.17 },
    ],
    [
      'IRL index with source',
      () => api.upsertIrlIndex(2024, 2, 145.17, 'manual'),
      'upsert_irl_index',
      { year: 2024, quarter: 2, value: 145.17, source: 'manual' },
    ],
    ['calendar without horizon', () => api.listCalendarEvents(), 'list_calendar_events', {}],
    ['calendar with horizon', () => api.listCalendarEvents(120), 'list_calendar_events', { daysAhead: 120 }],
    [
      'charge without building',
      () => api.addChargeExpense(undefined, undefined, 'EDF', '2025-01-31', 80.5, 1),
      'add_charge_expense',
      { supplierName: 'EDF', invoiceDate: '2025-01-31', amount: 80.5, recoverableRatio: 1 },
    ],
    [
      'charge with null building',
      () => api.addChargeExpense(null, 2, 'EDF', '2025-01-31', 80.5, 0.5),
      'add_charge_expense',
      {
        buildingId: null,
        categoryId: 2,
        supplierName: 'EDF',
        invoiceDate: '2025-01-31',
        amount: 80.5,
        recoverableRatio: 0.5,
      },
    ],
    ['lots of every building', () => api.listLots(), 'list_lots', { immeubleId: null }],
    [
      'works with three nulls',
      () => api.listTravaux(null, null, null),
      'list_travaux',
      { immeubleId: null, lotId: null, statut: null },
    ],
    ['no arguments', () => api.listLocataires(), 'list_locataires', {}],
    [
      'record argument',
      () => api.saveBackupSettings({ auto_enabled: true, retention_count: 3 }),
      'save_backup_settings',
      { settings: { auto_enabled: true, retention_count: 3 } },
    ],
    [
      'optional folders',
      () => api.saveUiPathsConfig(undefined, '/r'),
      'save_ui_paths_config',
      { backupDir: null, reportDir: '/r' },
    ],
    ['version', () => appVersion(), 'plugin:app|version', {}],
    ['open a URL', () => openUrl('https://example.org'), 'plugin:opener|open_url', { url: 'https://example.org' }],
    ['open a file', () => openPath('/d/quittances/a.pdf'), 'plugin:opener|open_path', { path: '/d/quittances/a.pdf' }],
  ])('%s', async (_name, call, cmd, args) => {
    await call();
    expect(calls).toEqual([{ cmd, args }]);
  });

  it('passes results and error texts through unchanged', async () => {
    answer = (cmd) => (cmd === 'list_owners' ? Promise.resolve([{ id: 1 }]) : Promise.reject('Command nope not found'));
    await expect(api.listOwners()).resolves.toEqual([{ id: 1 }]);
    await expect(api.purgeTrashEntry(4)).rejects.toBe('Command nope not found');
  });

  it('serves one function per command the pages call', () => {
    const functions = Object.entries(api).filter(([name, value]) => typeof value === 'function' && name !== 'invoke');
    expect(functions).toHaveLength(119);
  });
});
