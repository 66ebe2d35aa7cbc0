// Records made through the commands, as the pages would send them, for the pages to show.
import type { BailOption, Bailleur, ImmeubleForm, Locataire, LocataireForm, LotForm } from '../api';
import { newBuildingForm } from '../pages/immeubles/buildingModel';
import { emptyForm } from '../pages/locataires/tenantModel';
import { newLotForm } from '../pages/lots/lotModel';
import type { Server } from './harness';

/** What can call a command: the server of the browser tests, or the window's bridge. */
type Caller = Pick<Server, 'call'>;

export const addBuilding = (server: Caller, fields: Partial<ImmeubleForm> = {}) =>
  server.call<number>('create_immeuble', { form: { ...newBuildingForm(), ...fields } });

export const addLot = (server: Caller, fields: Partial<LotForm> = {}) =>
  server.call<number>('create_lot', { form: { ...newLotForm(), ...fields } });

export const addTenant = (server: Caller, fields: Partial<LocataireForm> = {}) =>
  server.call<number>('create_locataire', { form: { ...emptyForm(), ...fields } });

/** The landlord Claire Martin of Lyon, with what a test needs changed. */
export const saveLandlord = (server: Caller, fields: Partial<Bailleur> = {}) =>
  server.call<null>('save_bailleur', {
    bailleur: {
      id: 0,
      nom: 'Claire Martin',
      societe: '',
      adresse: '8 place de la Mairie',
      codepostal: '69003',
      ville: 'Lyon',
      siret: '',
      email: '',
      telephone: '',
      signature_path: '',
      ...fields,
    },
  });

/**
 * Martin at 600 € + 50 €, January 2026 paid 650 €, then a raise to 700 € from June 2026 on the
 * tenant form: a month entered later before June is owed the old rent. Answers the tenant.
 */
export async function addTenantRaisedFromJune(server: Caller): Promise<number> {
  const martin = await addTenant(server, { nom: 'Martin', loyer: 600, charges: 50 });
  await server.call('upsert_loyer', {
    form: {
      locataire_id: martin,
      mois: '2026-01',
      montant_locataire: 650,
      montant_caf: 0,
      paiement_date: '2026-01-05',
      paiement_moyen: 'virement',
      commentaire: null,
    },
  });
  const [current] = (await server.call<Locataire[]>('list_locataires')).filter((t) => t.id === martin);
  const { bailleur_id: _ignored, ...form } = current;
  await server.call('update_locataire', { form: { ...form, loyer: 700 }, depuisMois: '2026-06' });
  return martin;
}

/**
 * Noël at 650 € + 40 €, his lease revised from index 125 to 128 from 1 July 2024 (665,60 €): a
 * month entered later before July is owed the old rent. Answers the tenant.
 */
export async function addTenantRevisedFromJuly(server: Caller): Promise<number> {
  const noel = await addTenant(server, { nom: 'Noël', loyer: 650, charges: 40 });
  const lease = await server.call<Record<string, unknown>>('get_bail', { locataireId: noel });
  await server.call('save_bail', { bail: { ...lease, indice_irl_reference: '125' } });
  const { bail_id } = (await server.call<BailOption[]>('list_bail_options')).find((b) => b.locataire_id === noel)!;
  await server.call('apply_rent_revision', { bailId: bail_id, newIrl: 128, effectiveDate: '2024-07-01' });
  return noel;
}
