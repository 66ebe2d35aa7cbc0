import { describe, expect, it } from 'vitest';
import { PAYMENT_METHODS, paymentMethodLabel } from '../shell/paymentMethods';
import type { PaymentHistory, PaymentHistoryEntry, Quittance } from '../api';
import {
  capitalizeWords,
  documentsOf,
  formatEventTime,
  historyEvents,
  monthLabel,
  noPaymentText,
  paymentStatus,
  paymentYears,
  receiptStateTone,
} from '../pages/locataires/tabs/recordsModel';

const entry = (over: Partial<PaymentHistoryEntry>): PaymentHistoryEntry => ({
  id: 1,
  locataire_id: 7,
  mois: '2024-03',
  total_du: 700,
  total_percu: 700,
  reste_a_charge: 0,
  encours_cumule: 0,
  paiement_date: null,
  paiement_moyen: null,
  commentaire: null,
  ...over,
});

const receipt = (over: Partial<Quittance>): Quittance => ({
  id: 1,
  locataire_id: 7,
  loc_nom: 'Durand',
  loc_email: '',
  mois: '2024-03',
  pdf_path: null,
  etat_id: 2,
  etat_label: 'Validée pour envoi',
  date_gen: null,
  date_envoi: null,
  date_archivage: null,
  ...over,
});

const history = (entries: PaymentHistoryEntry[]): PaymentHistory => ({
  total_du: 0,
  total_percu: 0,
  total_reste: 0,
  encours_final: 0,
  entries,
});

describe('payments tab', () => {
  it('offers the current year and the five before it, newest first', () => {
    expect(paymentYears(new Date(2025, 5, 1))).toEqual(['2025', '2024', '2023', '2022', '2021', '2020']);
  });

  it.each([
    ['2024-03', 'Mars 2024'],
    ['2024-01', 'Janv. 2024'],
    ['2024-12', 'Déc. 2024'],
    ['2024-13', '2024-13'],
    ['2024-3', '2024-3'],
    ['mars', 'mars'],
  ])('writes the month %j as %j', (mois, label) => {
    expect(monthLabel(mois)).toBe(label);
  });

  it.each([
    [0, 0, 'Soldé'],
    [-20, 720, 'Soldé'],
    [150, 550, 'Partiel'],
    [700, 0, 'Impayé'],
    [0.01, 0, 'Impayé'],
  ])('remainder %d with %d paid is %s', (reste, percu, label) => {
    expect(paymentStatus({ reste_a_charge: reste, total_percu: percu }).label).toBe(label);
  });

  it('names the chosen year in the empty line and capitalises each word of a method', () => {
    expect(noPaymentText('')).toBe('Aucun paiement enregistré.');
    expect(noPaymentText('2023')).toBe('Aucun paiement enregistré pour 2023.');
    expect(capitalizeWords('virement')).toBe('Virement');
    expect(capitalizeWords('carte  bancaire')).toBe('Carte  Bancaire');
    expect(capitalizeWords('')).toBe('');
  });
});

describe('receipts and documents tabs', () => {
  it('colours states by their label, unknown ones grey', () => {
    expect(receiptStateTone('Générée')).toContain('yellow');
    expect(receiptStateTone('Validée pour envoi')).toContain('blue');
    expect(receiptStateTone('Envoyée')).toContain('green');
    expect(receiptStateTone('Archivée')).toContain('gray');
    expect(receiptStateTone('?')).toContain('gray');
  });

  it('keeps the receipts with a PDF path in list order', () => {
    const list = [
      receipt({ id: 3, mois: '2024-05', pdf_path: '/d/quittances/a.pdf' }),
      receipt({ id: 2, mois: '2024-04', pdf_path: '' }),
      receipt({ id: 1, mois: '2024-03', pdf_path: null }),
      receipt({ id: 4, mois: '2024-02', pdf_path: '/d/archives/2024/02/b.pdf' }),
    ];
    expect(documentsOf(list).map((q) => q.id)).toEqual([3, 4]);
  });
});

describe('payment method labels', () => {
  it.each([
    ['prelevement', 'Prélèvement'],
    ['Prelevement', 'Prélèvement'],
    [' Prélèvement ', 'Prélèvement'],
    ['cheque', 'Chèque'],
    ['especes', 'Espèces'],
    ['virement', 'Virement'],
    ['autre', 'Autre'],
    ['carte bancaire', 'carte bancaire'],
  ])('shows %j as the rent entry form names it: %j', (stored, label) => {
    expect(paymentMethodLabel(stored)).toBe(label);
  });

  it('names every method of the rent entry form by its own label', () => {
    for (const method of PAYMENT_METHODS) expect(paymentMethodLabel(method.code)).toBe(method.label);
  });

  it('shows the label in the history line', () => {
    const [event] = historyEvents(
      history([
        entry({ id: 3, mois: '2024-05', paiement_date: '2024-05-02', total_percu: 10, paiement_moyen: 'prelevement' }),
      ]),
      [],
    );
    expect(event.detail).toBe('2024-05 • 10.00 € • Prélèvement');
  });
});

describe('history tab events', () => {
  it('builds payments, generations and sendings, newest first', () => {
    const events = historyEvents(
      history([
        entry({ id: 10, mois: '2024-02', paiement_date: '2024-02-05', total_percu: 650.5, paiement_moyen: 'virement' }),
        entry({ id: 11, mois: '2024-03', paiement_date: null }),
        entry({ id: 12, mois: '2024-04', paiement_date: '2024-04-03', total_percu: 700, paiement_moyen: '' }),
      ]),
      [
        receipt({
          id: 5,
          mois: '2024-02',
          etat_label: 'Envoyée',
          date_gen: '2024-02-10T09:30:00',
          date_envoi: '2024-02-11 08:00:00',
        }),
        receipt({ id: 6, mois: '2024-03', date_gen: null }),
      ],
    );
    expect(events.map((e) => [e.id, e.title, e.detail, e.tag])).toEqual([
      ['pay-12', 'Paiement enregistré', '2024-04 • 700.00 € • Moyen non renseigné', 'Paiement'],
      ['q-send-5', 'Quittance envoyée', '2024-02 • envoi par email', 'Envoi'],
      ['q-gen-5', 'Quittance générée', '2024-02 • Envoyée', 'Quittance'],
      ['pay-10', 'Paiement enregistré', '2024-02 • 650.50 € • Virement', 'Paiement'],
    ]);
  });

  it('drops times that do not read as a date and keeps equal times in build order', () => {
    const events = historyEvents(
      history([entry({ id: 1, paiement_date: '2024-03-01T10:00:00' }), entry({ id: 2, paiement_date: 'hier' })]),
      [receipt({ id: 9, date_gen: '2024-03-01T10:00:00', date_envoi: 'pas encore' })],
    );
    expect(events.map((e) => e.id)).toEqual(['pay-1', 'q-gen-9']);
  });

  it('reads a date and time without a zone as local time', () => {
    const [event] = historyEvents(history([]), [receipt({ id: 1, date_gen: '2024-03-05T14:07:09' })]);
    expect(formatEventTime(event.time)).toBe('05/03/2024 14:07');
  });
});
