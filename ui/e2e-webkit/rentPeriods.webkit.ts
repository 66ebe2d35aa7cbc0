// Months entered late on the rent entry page, in the window's own engine: after a raise on the
// tenant form or an index revision that starts later, a month typed by its French name shows the
// rent of its own period as expected and total, and saving it stores that, nothing left due;
// a month from the change on shows the new rent.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { LoyerMensuel } from '../api';
import { addTenantRaisedFromJune, addTenantRevisedFromJuly } from '../e2e/records';
import {
  alertWith,
  button,
  dismissNotifications,
  find,
  findWithText,
  openPage,
  openWindow,
  type,
  type WindowApp,
} from './harness';

let app: WindowApp;

beforeAll(async () => {
  app = await openWindow();
});

afterAll(() => app?.close());

async function stored(locataireId: number, mois: string): Promise<LoyerMensuel | undefined> {
  return (await app.call<LoyerMensuel[]>('list_loyers', { locataireId, mois }))[0];
}

/** Opens the page anew (it reads the tenants and their periods on opening) on the tenant. */
async function openOn(locataireId: number) {
  await openPage(app.driver, 'Configuration');
  await openPage(app.driver, 'Saisie des loyers');
  await (
    await find(app.driver, `[data-testid=saisie-mensuelle] [name=locataire] option[value="${locataireId}"]`)
  ).click();
}

/** Types the month as a person would and waits until the page has taken it. */
async function typeMonth(typed: string, mois: string) {
  await type(await find(app.driver, '[data-testid=saisie-mensuelle] [name=mois]'), typed);
  await find(app.driver, `[data-testid=loyers-page][data-month="${mois}"]`);
}

/** Waits until the expected payment and the month's total both show `amount`. */
async function expects(amount: string) {
  await findWithText(app.driver, '[data-testid=total-du-mois]', amount);
  await findWithText(app.driver, '[data-testid=paiement-attendu]', amount);
}

async function saveMonth() {
  await (await button(await find(app.driver, '[data-testid=saisie-mensuelle]'), 'Enregistrer le mois')).click();
  await alertWith(app.driver, 'Loyer enregistré');
  await dismissNotifications(app.driver);
}

describe('a month entered late on the rent entry page', () => {
  it('after a raise from June: March is owed and saved at the rent of its own period', async () => {
    const martin = await addTenantRaisedFromJune(app);

    await openOn(martin);
    await typeMonth('mars 2026', '2026-03');
    await expects('650.00 €');
    await saveMonth();
    expect(await stored(martin, '2026-03')).toMatchObject({
      loyer_du: 600,
      montant_locataire: 650,
      total_du: 650,
      reste_a_charge: 0,
      encours_cumule: 0,
    });
    await typeMonth('juillet 2026', '2026-07');
    await expects('750.00 €');
  });

  it('after an index revision from 1 July 2024: May is owed and saved at the rent it was owed', async () => {
    const noel = await addTenantRevisedFromJuly(app);

    await openOn(noel);
    await typeMonth('mai 2024', '2024-05');
    await expects('690.00 €');
    await saveMonth();
    expect(await stored(noel, '2024-05')).toMatchObject({ loyer_du: 650, total_du: 690, reste_a_charge: 0 });
    await typeMonth('juil 2024', '2024-07');
    await expects('705.60 €');
    expect(app.consoleErrors()).toEqual([]);
  });
});
