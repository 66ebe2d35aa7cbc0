import { describe, expect, it } from 'vitest';
import type { Depense, Locataire, LoyerMensuel, Lot, RentPeriod } from '../api';
import {
  buildLoyerForm,
  dayKey,
  findPeriod,
  isMonthKey,
  monthFigures,
  monthKey,
  parseAmountInput,
  resetPaymentFields,
  roundCents,
  tenantOptionLabel,
  toCents,
  type PaymentFields,
} from '../pages/loyers/rentEntryModel';
import { tenantRecord } from './records';

const tenant = (patch: Partial<Locataire> = {}): Locataire =>
  tenantRecord({ id: 7, nom: 'Durand', loyer: 600, charges: 40, caf_fixe: 200, ...patch });

const row = (patch: Partial<LoyerMensuel> = {}): LoyerMensuel => ({
  id: 1,
  locataire_id: 7,
  loc_nom: 'Durand',
  mois: '2024-03',
  montant_locataire: 300,
  montant_caf: 150,
  paiement_date: '2024-03-05',
  paiement_moyen: 'cheque',
  total_depenses: 0,
  total_du: 640,
  total_percu: 450,
  reste_a_charge: 190,
  encours_cumule: 290,
  commentaire: 'réglé en deux fois',
  loyer_du: 600,
  charges_du: 40,
  ...patch,
});

const line = (montant: number, label = 'Ménage'): Depense => ({
  id: 1,
  locataire_id: 7,
  mois: '2024-03',
  label,
  montant,
});

const fields = (patch: Partial<PaymentFields> = {}): PaymentFields => ({
  tenantAmount: '0',
  cafAmount: '0',
  fullPayment: true,
  paymentDate: '2024-03-05',
  paymentMethod: 'virement',
  ...patch,
});

describe('amounts', () => {
  it('rounds to the cent, halves away from zero as the amount reads', () => {
    const cases: [number, number][] = [
      [1.005, 101],
      [-0.125, -13],
      [0.1 + 0.2, 30],
      [640.3, 64030],
      [2.675, 268],
      [-0, 0],
      [0.004, 0],
      [-0.004, 0],
      [1e-9, 0],
      [123456789.12, 12345678912],
      [Number.NaN, 0],
    ];
    for (const [amount, cents] of cases) expect(toCents(amount), String(amount)).toBe(cents);
    expect(Object.is(roundCents(-0.001), 0)).toBe(true);
  });

  it('reads a number box, empty or unreadable text as 0', () => {
    const cases: [string, number][] = [
      ['', 0],
      ['   ', 0],
      ['12.5', 12.5],
      ['12,5', 12.5],
      ['-3', -3],
      ['abc', 0],
      ['Infinity', 0],
    ];
    for (const [text, value] of cases) expect(parseAmountInput(text), JSON.stringify(text)).toBe(value);
  });

  it('makes local month and day keys and checks month keys', () => {
    const date = new Date(2025, 0, 9);
    expect(monthKey(date)).toBe('2025-01');
    expect(dayKey(date)).toBe('2025-01-09');
    for (const text of ['2024-01', '2024-12']) expect(isMonthKey(text), text).toBe(true);
    for (const text of ['', '2024-1', '2024-13', '2024-00', '24-01', '2024-01-01'])
      expect(isMonthKey(text), text).toBe(false);
  });
});

describe('tenant label', () => {
  const lots = [{ id: 3, immeuble_nom: 'Les Tilleuls', reference_code: 'A12' } as Lot];
  it('adds the building and lot when the lot is known', () => {
    expect(tenantOptionLabel(tenant({ lot_id: 3 }), lots)).toBe('Durand (Les Tilleuls • A12)');
    expect(tenantOptionLabel(tenant({ lot_id: 4 }), lots)).toBe('Durand');
    expect(tenantOptionLabel(tenant({ lot_id: null }), lots)).toBe('Durand');
  });
});

describe('month figures', () => {
  it('expects rent and charges less the CAF share from the tenant when the month has no row', () => {
    const t = tenant();
    const reset = resetPaymentFields(t, undefined, 640, '2024-03-20');
    expect(reset).toEqual({
      tenantAmount: '440,00',
      cafAmount: '200,00',
      fullPayment: true,
      paymentDate: '2024-03-20',
      paymentMethod: 'virement',
    });
    const figures = monthFigures({ tenant: t, monthRow: undefined, lines: [], cafAmount: reset.cafAmount });
    expect(figures).toMatchObject({
      cafShown: true,
      monthTotal: 640,
      expectedFromTenant: 440,
      totalDu: 640,
      received: 0,
      remainder: 640,
      balance: 640,
    });
    const request = buildLoyerForm(7, '2024-03', reset, figures, undefined);
    expect(request).toEqual({
      ok: true,
      form: {
        locataire_id: 7,
        mois: '2024-03',
        montant_locataire: 440,
        montant_caf: 200,
        paiement_date: '2024-03-20',
        paiement_moyen: 'virement',
        commentaire: null,
      },
    });
  });

  it('sums amounts to the cent, without binary remainders', () => {
    const t = tenant({ loyer: 600.1, charges: 40.2, caf_fixe: 0.3, encours_initial: 0.1 });
    const figures = monthFigures({
      tenant: t,
      monthRow: undefined,
      lines: [line(0.1), line(0.2, 'Clé')],
      cafAmount: '0.3',
    });
    expect(figures.linesTotal).toBe(0.3);
    expect(figures.monthTotal).toBe(640.6);
    expect(figures.expectedFromTenant).toBe(640.3);
    expect(figures.balance).toBe(640.7);
  });

  it("shows a stored month's own rent and charges, not the tenant's present ones", () => {
    // The rent was raised to 650 after March was saved at 600 + 40.
    const t = tenant({ loyer: 650, charges: 45, caf_fixe: null });
    const figures = monthFigures({ tenant: t, monthRow: row(), lines: [line(25)], cafAmount: '0' });
    expect(figures).toMatchObject({
      totalDu: 640,
      monthTotal: 665,
      expectedFromTenant: 515,
      received: 450,
      remainder: 215,
      balance: 290,
    });
    // A month recorded under other figures (revised from that month on) shows those.
    const revised = monthFigures({
      tenant: t,
      monthRow: row({ loyer_du: 612.25, charges_du: 50.5 }),
      lines: [],
      cafAmount: '0',
    });
    expect(revised).toMatchObject({ monthTotal: 662.75, expectedFromTenant: 512.75 });
    // A month not stored yet is owed its period's figures, which saving it records;
    // the tenant's present ones only when no period is known.
    const period: RentPeriod = { locataire_id: 7, from_month: '', loyer: 600, charges: 50 };
    expect(monthFigures({ tenant: t, monthRow: undefined, period, lines: [line(25)], cafAmount: '0' })).toMatchObject({
      monthTotal: 675,
      expectedFromTenant: 675,
      totalDu: 675,
      remainder: 675,
    });
    expect(monthFigures({ tenant: t, monthRow: undefined, lines: [], cafAmount: '0' }).monthTotal).toBe(695);
    // The stored month's own figures win over its period's.
    expect(monthFigures({ tenant: t, monthRow: row(), period, lines: [], cafAmount: '0' }).monthTotal).toBe(640);
  });

  it("finds the tenant's period a month falls in, whatever the order of the list", () => {
    const periods: RentPeriod[] = [
      { locataire_id: 7, from_month: '2026-06', loyer: 700, charges: 50 },
      { locataire_id: 8, from_month: '2026-01', loyer: 900, charges: 0 },
      { locataire_id: 7, from_month: '', loyer: 600, charges: 50 },
      { locataire_id: 7, from_month: '2027-01', loyer: 700, charges: 60 },
    ];
    const cases: [number | null, string, string | undefined][] = [
      [7, '1999-12', ''],
      [7, '2026-05', ''],
      [7, '2026-06', '2026-06'],
      [7, '2026-12', '2026-06'],
      [7, '2027-01', '2027-01'],
      [7, '2031-04', '2027-01'],
      [8, '2025-12', undefined],
      [8, '2026-02', '2026-01'],
      [9, '2026-02', undefined],
      [null, '2026-02', undefined],
    ];
    for (const [tenantId, mois, from] of cases) {
      expect(findPeriod(periods, tenantId, mois)?.from_month, `${tenantId} ${mois}`).toBe(from);
    }
  });

  it('floors the received amount and the remainder at 0, and the balance only without a row', () => {
    const over = monthFigures({
      tenant: tenant(),
      monthRow: row({ total_percu: 700, encours_cumule: -60 }),
      lines: [],
      cafAmount: '0',
    });
    expect(over).toMatchObject({ received: 700, remainder: 0, balance: -60 });
    const credit = monthFigures({
      tenant: tenant({ encours_initial: -900 }),
      monthRow: undefined,
      lines: [],
      cafAmount: '0',
    });
    expect(credit.balance).toBe(0);
    const negativeRow = monthFigures({
      tenant: tenant(),
      monthRow: row({ total_percu: -5 }),
      lines: [],
      cafAmount: '0',
    });
    expect(negativeRow.received).toBe(0);
  });

  it('is all zero without a tenant', () => {
    const figures = monthFigures({ tenant: undefined, monthRow: undefined, lines: [], cafAmount: '0' });
    expect(figures).toMatchObject({ cafShown: false, monthTotal: 0, expectedFromTenant: 0, remainder: 0, balance: 0 });
  });
});

describe('form reset from a stored month', () => {
  it('opens a month with something left due as a partial payment with the stored amounts', () => {
    expect(resetPaymentFields(tenant(), row(), 640, '2024-04-01')).toEqual({
      tenantAmount: '300,00',
      cafAmount: '150,00',
      fullPayment: false,
      paymentDate: '2024-03-05',
      paymentMethod: 'cheque',
    });
  });

  it('takes today and a transfer when the stored month has no date or method, and settles at zero to the cent', () => {
    const reset = resetPaymentFields(
      tenant(),
      row({ paiement_date: null, paiement_moyen: null, reste_a_charge: 0.004 }),
      640,
      '2024-04-01',
    );
    expect(reset).toMatchObject({ fullPayment: true, paymentDate: '2024-04-01', paymentMethod: 'virement' });
  });
});

describe('saving a month', () => {
  it('sends back the stored comment', () => {
    const monthRow = row();
    const figures = monthFigures({ tenant: tenant(), monthRow, lines: [], cafAmount: '150' });
    const request = buildLoyerForm(
      7,
      '2024-03',
      fields({ fullPayment: false, tenantAmount: '320.5' }),
      figures,
      monthRow,
    );
    expect(request.ok && request.form).toMatchObject({
      montant_locataire: 320.5,
      montant_caf: 150,
      commentaire: 'réglé en deux fois',
    });
  });

  it('keeps the stored CAF share when the tenant has no fixed CAF and the box is hidden', () => {
    const t = tenant({ caf_fixe: null });
    const monthRow = row({ montant_caf: 180 });
    // The hidden box may hold anything: it is not what is sent.
    const figures = monthFigures({ tenant: t, monthRow, lines: [], cafAmount: '999' });
    expect(figures.cafShown).toBe(false);
    expect(figures.expectedFromTenant).toBe(460);
    const full = buildLoyerForm(7, '2024-03', fields(), figures, monthRow);
    expect(full.ok && full.form).toMatchObject({ montant_locataire: 460, montant_caf: 180 });

    const fresh = monthFigures({ tenant: t, monthRow: undefined, lines: [], cafAmount: '999' });
    const first = buildLoyerForm(7, '2024-03', fields(), fresh, undefined);
    expect(first.ok && first.form).toMatchObject({ montant_locataire: 640, montant_caf: 0, commentaire: null });
  });

  it('sends a partial amount as typed, rounded to the cent, without requiring date or method', () => {
    const figures = monthFigures({ tenant: tenant(), monthRow: undefined, lines: [], cafAmount: '200' });
    const request = buildLoyerForm(
      7,
      '2024-03',
      fields({ fullPayment: false, tenantAmount: '123.455', paymentDate: '', paymentMethod: '' }),
      figures,
      undefined,
    );
    expect(request).toMatchObject({
      ok: true,
      form: { montant_locataire: 123.46, montant_caf: 200, paiement_date: null, paiement_moyen: null },
    });
  });

  it('refuses a full payment without date or method', () => {
    const figures = monthFigures({ tenant: tenant(), monthRow: undefined, lines: [], cafAmount: '200' });
    for (const patch of [{ paymentDate: '' }, { paymentMethod: '  ' }]) {
      expect(buildLoyerForm(7, '2024-03', fields(patch), figures, undefined)).toEqual({
        ok: false,
        message: 'Renseigne la date et le moyen de paiement complet',
      });
    }
  });

  it('never sends a negative tenant share for a full payment', () => {
    const figures = monthFigures({ tenant: tenant(), monthRow: undefined, lines: [line(-700)], cafAmount: '200' });
    const request = buildLoyerForm(7, '2024-03', fields(), figures, undefined);
    expect(request.ok && request.form.montant_locataire).toBe(0);
  });
});
