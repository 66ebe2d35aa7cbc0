import { describe, expect, it } from 'vitest';
import type { BankTransaction, BankTransactionDetail } from '../api';
import {
  canAssociate,
  detailLinkLines,
  importChoiceLabel,
  importReport,
  initialAssociationKind,
  rulePromptDefaults,
  statusBadge,
  transactionsSummary,
} from '../pages/banque/bankModel';

const txn = (amount_cents: number): BankTransaction => ({
  id: 1,
  txn_date: '05/03/2024',
  label: 'PRLV',
  reference: '',
  amount_cents,
  matched_status: 'unmatched',
});

describe('bank page model', () => {
  it.each([
    ['rent_paid', 'Loyer paye', 'emerald'],
    ['duplicate', 'Doublon', 'rose'],
    ['ignored', 'Ignore', 'gray'],
    ['unmatched', 'A verifier', 'yellow'],
    ['partial', 'A verifier', 'yellow'],
    ['texte inconnu', 'A verifier', 'yellow'],
    ['toString', 'A verifier', 'yellow'],
  ])('state %s shows %s in %s', (status, label, colour) => {
    expect(statusBadge(status).label).toBe(label);
    expect(statusBadge(status).className).toContain(`bg-${colour}-100`);
  });

  it('names imports and sums the list in whole cents', () => {
    expect(
      importChoiceLabel({
        id: 3,
        bank_account_id: 1,
        file_name: 'manual_csv',
        row_count: 12,
        status: 'imported',
        imported_at: '',
      }),
    ).toBe('#3 — manual_csv (12 lignes)');
    const summary = transactionsSummary([txn(10), txn(20), txn(123456)]);
    expect(summary.replace(/\s/g, ' ')).toBe('3 transaction(s) - 1 234,86 €');
  });

  it('reports refused lines as a warning naming them', () => {
    const base = { import_id: 1, imported_count: 2, matched_count: 0, duplicate_count: 1 };
    expect(importReport({ ...base, rejected_lines: [] })).toEqual({
      warning: false,
      message: '2 ligne(s) importee(s), 1 doublon(s) detecte(s).',
    });
    expect(importReport({ ...base, rejected_lines: [3, 7] })).toEqual({
      warning: true,
      message: '2 ligne(s) importee(s), 1 doublon(s) detecte(s), 2 ligne(s) rejetee(s) (lignes 3, 7).',
    });
    const many = importReport({ ...base, rejected_lines: Array.from({ length: 25 }, (_, i) => i + 1) });
    expect(many.message).toContain('25 ligne(s) rejetee(s) (lignes 1, 2,');
    expect(many.message).toContain('20, …).');
  });
});

describe('bank review model', () => {
  it.each([
    ['unmatched', true],
    ['unrecognized', true],
    ['charge_detected', true],
    ['partial_payment', true],
    ['rent_gap', true],
    ['matched_manual', false],
    ['rent_paid', false],
    ['ignored', false],
    ['duplicate', false],
  ])('association from %s: %s', (status, allowed) => {
    expect(canAssociate(status)).toBe(allowed);
  });

  it('prefills the rule questions by the sign of the amount; zero counts as received', () => {
    const long = { ...txn(-4250), label: 'É'.repeat(45) };
    expect(rulePromptDefaults(long)).toEqual({
      keyword: 'É'.repeat(40),
      targetStatus: 'charge_detected',
      assignmentType: 'charge',
    });
    expect(rulePromptDefaults(txn(0))).toMatchObject({ targetStatus: 'rent_paid', assignmentType: 'rent' });
    expect(initialAssociationKind(txn(0))).toBe('charge');
    expect(initialAssociationKind(txn(1))).toBe('rent');
  });

  it('shows only the links that are present and not empty', () => {
    const detail: BankTransactionDetail = {
      txn_id: 1,
      txn_date: '2024-12-05',
      label: 'VIR',
      reference: '',
      amount_cents: 70000,
      matched_status: 'rent_paid',
      reason: 'r',
      locataire_nom: 'Jean Dupont',
      mois: '2024-12',
      lot_reference: null,
      charge_category: null,
      assignment_note: '',
    };
    expect(detailLinkLines(detail)).toEqual([
      { label: 'Locataire:', value: 'Jean Dupont' },
      { label: 'Mois loyer:', value: '2024-12' },
    ]);
    expect(detailLinkLines({ ...detail, locataire_nom: null, mois: null })).toEqual([]);
  });
});
