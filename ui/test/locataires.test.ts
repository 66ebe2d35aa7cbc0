import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locataire, Lot, PaymentHistory } from '../api';
import { tenancyStatus } from '../pages/locataires/tenancyStatus';
import {
  changesRent,
  currentBalance,
  buildingChoices,
  entryDate,
  freeLots,
  lastPaymentDate,
  leaseMonthsError,
  logementTouchedFor,
  readDecimalText,
  visibleTenants,
} from '../pages/locataires/tenantModel';
import { lotRecord, tenantRecord } from './records';

type Day = readonly [year: number, month: number, day: number, hour?: number];

/** A local time of a day, the way the page's clock reads it (noon unless said). */
const localDay = ([year, month, day, hour = 12]: Day) => new Date(year, month - 1, day, hour);

// The same table in a zone west of UTC, in UTC and in one east of it.
describe.each(['America/Los_Angeles', 'UTC', 'Pacific/Auckland'])('tenancy status in %s', (zone) => {
  const previous = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    process.env.TZ = previous;
  });

  it.each([
    ['no lease', null, [2025, 6, 1], 'Actif'],
    ['no end date', { date_fin: null, preavis_mois: 3 }, [2025, 6, 1], 'Actif'],
    ['an end date that is no day', { date_fin: '31/05/2025', preavis_mois: 3 }, [2030, 1, 1], 'Actif'],
    ['a day the month lacks', { date_fin: '2025-02-30', preavis_mois: 3 }, [2030, 1, 1], 'Actif'],
    ['an end date in the past', { date_fin: '2025-05-31', preavis_mois: 3 }, [2025, 6, 1], 'Parti'],
    ['the end day at its first minute', { date_fin: '2025-05-31', preavis_mois: 3 }, [2025, 5, 31, 0], 'Préavis'],
    ['the end day at its last hour', { date_fin: '2025-05-31', preavis_mois: 3 }, [2025, 5, 31, 23], 'Préavis'],
    [
      'the day after the end at its first minute',
      { date_fin: '2025-05-31', preavis_mois: 3 },
      [2025, 6, 1, 0],
      'Parti',
    ],
    ['the day before the notice', { date_fin: '2025-08-15', preavis_mois: 2 }, [2025, 6, 14, 23], 'Actif'],
    ['the first day of the notice', { date_fin: '2025-08-15', preavis_mois: 2 }, [2025, 6, 15, 0], 'Préavis'],
    ['a notice of 0 counting as 3, outside it', { date_fin: '2025-09-10', preavis_mois: 0 }, [2025, 6, 9], 'Actif'],
    ['a notice of 0 counting as 3, inside it', { date_fin: '2025-09-10', preavis_mois: 0 }, [2025, 6, 10], 'Préavis'],
    ['a missing notice counting as 3', { date_fin: '2025-09-10', preavis_mois: null }, [2025, 6, 10], 'Préavis'],
    // 31 May less 3 months is "31 February", which rolls over to 3 March (2 March in 2024).
    ['31 May, 28 February', { date_fin: '2025-05-31', preavis_mois: 3 }, [2025, 2, 28], 'Actif'],
    ['31 May, 2 March', { date_fin: '2025-05-31', preavis_mois: 3 }, [2025, 3, 2], 'Actif'],
    ['31 May, 3 March', { date_fin: '2025-05-31', preavis_mois: 3 }, [2025, 3, 3], 'Préavis'],
    ['31 May of a leap year, 1 March', { date_fin: '2024-05-31', preavis_mois: 3 }, [2024, 3, 1], 'Actif'],
    ['31 May of a leap year, 2 March', { date_fin: '2024-05-31', preavis_mois: 3 }, [2024, 3, 2], 'Préavis'],
    ['a notice across the new year', { date_fin: '2026-01-31', preavis_mois: 2 }, [2025, 12, 1], 'Préavis'],
  ] as const)('%s', (_case, lease, today: Day, want) => {
    expect(tenancyStatus(lease, localDay(today))).toBe(want);
  });
});

const lot = (id: number, immeuble_id: number, immeuble_nom: string, reference_code: string): Lot =>
  lotRecord({
    id,
    immeuble_id,
    immeuble_nom,
    reference_code,
    type_lot: 'appartement',
    statut: id === 3 ? 'travaux' : 'vacant',
  });

const tenant = (id: number, fields: Partial<Locataire> = {}): Locataire =>
  tenantRecord({ id, nom: `Locataire ${id}`, ...fields });

const lots = [
  lot(1, 10, 'Tilleuls', 'A1'),
  lot(2, 10, 'Tilleuls', 'A2'),
  lot(3, 20, 'Érables', 'B1'),
  lot(4, 30, 'acacias', 'C1'),
];

describe('tenant list', () => {
  const tenants = [
    tenant(1, { nom: 'Durand', ville: 'Lyon', lot_id: 1, email: 'durand@mail.fr' }),
    tenant(2, { nom: 'Martin', adresse: '3 rue Neuve', lot_id: 3, codepostal: '69001' }),
    tenant(3, { nom: 'Petit', ville: 'Paris' }),
    tenant(4, { nom: 'Roux', lot_id: 99 }),
  ];
  const ids = (list: Locataire[]) => list.map((t) => t.id);

  it.each([
    ['', 'all', [1, 2, 3, 4]],
    ['LYON', 'all', [1]],
    ['mail.fr', 'all', [1]],
    ['neuve', 'all', [2]],
    ['69001', 'all', []],
    ['lyon durand@', 'all', [1]],
    ['mail.fr ', 'all', []],
    ['', 'none', [3]],
    ['', '10', [1]],
    ['', '20', [2]],
    ['p', '10', []],
  ])('search %j with filter %s', (search, filter, want) => {
    expect(ids(visibleTenants(tenants, lots, search, filter))).toEqual(want);
  });

  it('offers the buildings that have lots, by name in the locale order', () => {
    expect(buildingChoices(lots)).toEqual([
      { value: '30', label: 'acacias' },
      { value: '20', label: 'Érables' },
      { value: '10', label: 'Tilleuls' },
    ]);
  });
});

describe('tenant form', () => {
  const tenants = [tenant(1, { lot_id: 1 }), tenant(2, { lot_id: 3 }), tenant(3)];
  const lotIds = (list: Lot[]) => list.map((l) => l.id);

  it('offers the lots no other listed tenant holds, whatever their status', () => {
    expect(lotIds(freeLots(lots, tenants, null, null))).toEqual([2, 4]);
    expect(lotIds(freeLots(lots, tenants, 2, 3))).toEqual([2, 3, 4]);
    expect(lotIds(freeLots(lots, [tenant(1, { lot_id: 3 })], null, null))).toEqual([1, 2, 4]);
    // The chosen lot stays offered even when another tenant holds it.
    expect(lotIds(freeLots(lots, tenants, 3, 1))).toEqual([1, 2, 4]);
  });

  it.each([
    ['the lot label', 'Tilleuls • A1', 1, false],
    ['nothing', '', 1, false],
    ['typed text', 'Appartement du fond', 1, true],
    ['a label without a lot', 'Tilleuls • A1', null, true],
    ['the label of a lot missing from the list', 'Ailleurs • Z9', 99, true],
  ])('counts a stored logement of %s as typed: %s', (_case, logement, lot_id, want) => {
    expect(logementTouchedFor(tenant(1, { logement, lot_id }), lots)).toBe(want);
  });

  it.each([
    ['the same figures', 600, 40, false],
    ['the same figures typed with a binary remainder', 600.001, 40.004, false],
    ['a new rent', 612.25, 40, true],
    ['new charges', 600, 45.5, true],
  ])('asks the month a change applies from only when the rent or charges change: %s', (_case, loyer, charges, want) => {
    expect(changesRent({ loyer: 600, charges: 40 }, { loyer, charges })).toBe(want);
  });
});

describe('lease form', () => {
  it.each([
    ['12', 12],
    [' 2,5 ', 2.5],
    ['1,5,0', null],
    ['', 0],
    ['   ', 0],
    ['douze', null],
    ['-1', -1],
  ])('reads %j as %j', (text, want) => {
    expect(readDecimalText(text)).toBe(want);
  });

  it('refuses month counts that are not whole before sending', () => {
    expect(leaseMonthsError({ duree_mois: 36, preavis_mois: 1 })).toBeNull();
    expect(leaseMonthsError({ duree_mois: null, preavis_mois: 3 })).toBeNull();
    expect(leaseMonthsError({ duree_mois: 2.5, preavis_mois: 3 })).toBe('La durée doit être un nombre entier de mois.');
    expect(leaseMonthsError({ duree_mois: 12, preavis_mois: 0.5 })).toBe(
      'Le préavis doit être un nombre entier de mois.',
    );
  });
});

describe('tenant figures', () => {
  const history = (entries: { mois: string; paiement_date: string | null }[]): PaymentHistory => ({
    total_du: 0,
    total_percu: 0,
    total_reste: 0,
    encours_final: 0,
    entries: entries.map((e, i) => ({
      id: i + 1,
      locataire_id: 1,
      total_du: 0,
      total_percu: 0,
      reste_a_charge: 0,
      encours_cumule: 0,
      paiement_moyen: null,
      commentaire: null,
      ...e,
    })),
  });

  it('shows the opening balance until a month exists', () => {
    const tenant = { encours_initial: 120.5 } as Locataire;
    expect(currentBalance(tenant, null)).toBe(120.5);
    expect(currentBalance(tenant, history([]))).toBe(120.5);
    const months = { ...history([{ mois: '2025-01', paiement_date: null }]), encours_final: 70.25 };
    expect(currentBalance(tenant, months)).toBe(70.25);
  });

  it('takes the latest month that has a payment date', () => {
    const months = history([
      { mois: '2025-01', paiement_date: '2025-01-05' },
      { mois: '2025-02', paiement_date: '2025-02-07' },
      { mois: '2025-03', paiement_date: null },
    ]);
    expect(lastPaymentDate(months)).toBe('2025-02-07');
    expect(lastPaymentDate(history([{ mois: '2025-01', paiement_date: null }]))).toBeNull();
    expect(lastPaymentDate(null)).toBeNull();
  });

  it('dates the entry from the lease, else from the first month', () => {
    const months = history([{ mois: '2024-11', paiement_date: null }]);
    const lease = (date_debut: string | null) => ({ ...{ date_debut }, locataire_id: 1 }) as never;
    expect(entryDate({ bail: lease('2024-10-15'), history: months })).toBe('2024-10-15');
    expect(entryDate({ bail: lease(null), history: months })).toBe('2024-11-01');
    expect(entryDate({ bail: lease(null), history: history([]) })).toBeNull();
  });
});
