// Records made through the commands, as the pages would send them, for the pages to show.
import type { Bailleur, ImmeubleForm, LocataireForm, LotForm } from '../api';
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
