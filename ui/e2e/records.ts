// Records made through the commands, as the pages would send them, for the pages to show.
import type { ImmeubleForm, LocataireForm, LotForm } from '../api';
import { newBuildingForm } from '../pages/immeubles/buildingModel';
import { emptyForm } from '../pages/locataires/tenantModel';
import { newLotForm } from '../pages/lots/lotModel';
import type { Server } from './harness';

export const addBuilding = (server: Server, fields: Partial<ImmeubleForm> = {}) =>
  server.call<number>('create_immeuble', { form: { ...newBuildingForm(), ...fields } });

export const addLot = (server: Server, fields: Partial<LotForm> = {}) =>
  server.call<number>('create_lot', { form: { ...newLotForm(), ...fields } });

export const addTenant = (server: Server, fields: Partial<LocataireForm> = {}) =>
  server.call<number>('create_locataire', { form: { ...emptyForm(), ...fields } });
