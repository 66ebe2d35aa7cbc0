import { invoke } from './invoke';

/** The SMTP settings as the page sends them; an empty password keeps the stored one. */
export interface SmtpConfig {
  server: string;
  port: number;
  user: string;
  password: string;
  from_label: string;
  email_subject: string;
  email_body: string;
}

/** As read back: the password never comes back (""), `password_set` says whether one is stored. */
export interface SmtpConfigView extends SmtpConfig {
  password_set: boolean;
}

export interface LoyerMensuel {
  id: number;
  locataire_id: number;
  loc_nom: string;
  mois: string;
  montant_locataire: number;
  montant_caf: number;
  paiement_date: string | null;
  paiement_moyen: string | null;
  total_depenses: number;
  total_du: number;
  total_percu: number;
  reste_a_charge: number;
  encours_cumule: number;
  commentaire: string | null;
  /** The rent and charges the month is owed under, recorded when it was first saved. */
  loyer_du: number;
  charges_du: number;
}

/** A tenant's rent and charges from `from_month` ("" for the earliest month) up to its next period. */
export interface RentPeriod {
  locataire_id: number;
  from_month: string;
  loyer: number;
  charges: number;
}

export interface LoyerForm {
  locataire_id: number;
  mois: string;
  montant_locataire: number;
  montant_caf: number;
  paiement_date: string | null;
  paiement_moyen: string | null;
  commentaire: string | null;
}

export interface Depense {
  id: number;
  locataire_id: number;
  mois: string;
  label: string;
  montant: number;
}

export interface DepenseForm {
  id: number | null;
  locataire_id: number;
  mois: string;
  label: string;
  montant: number;
}

export interface Quittance {
  id: number;
  locataire_id: number;
  loc_nom: string;
  loc_email: string;
  mois: string;
  pdf_path: string | null;
  etat_id: number;
  etat_label: string;
  date_gen: string | null;
  date_envoi: string | null;
  date_archivage: string | null;
}

export interface PaymentHistoryEntry {
  id: number;
  locataire_id: number;
  mois: string;
  total_du: number;
  total_percu: number;
  reste_a_charge: number;
  encours_cumule: number;
  paiement_date: string | null;
  paiement_moyen: string | null;
  commentaire: string | null;
}

export interface PaymentHistory {
  total_du: number;
  total_percu: number;
  total_reste: number;
  encours_final: number;
  entries: PaymentHistoryEntry[];
}

export async function getSmtpConfig(): Promise<SmtpConfigView> {
  return invoke('get_smtp_config', {});
}

/** `clearPassword` erases the stored password (the config's password must then be empty). */
export async function saveSmtpConfig(config: SmtpConfig, clearPassword = false): Promise<null> {
  return invoke('save_smtp_config', { config, clearPassword });
}

/** Always the full list: the rents page filters it itself. */
export async function listLoyers(): Promise<LoyerMensuel[]> {
  return invoke('list_loyers', { locataireId: null, mois: null });
}

/** The active owner's tenants' periods, or one tenant's, by tenant and oldest first. */
export async function listRentPeriods(locataireId: number | null = null): Promise<RentPeriod[]> {
  return invoke('list_rent_periods', { locataireId });
}

export async function upsertLoyer(form: LoyerForm): Promise<null> {
  return invoke('upsert_loyer', { form });
}

export async function listDepenses(locataireId: number, mois: string): Promise<Depense[]> {
  return invoke('list_depenses', { locataireId, mois });
}

export async function upsertDepense(form: DepenseForm): Promise<null> {
  return invoke('upsert_depense', { form });
}

export async function deleteDepense(id: number, locataireId: number, mois: string): Promise<null> {
  return invoke('delete_depense', { id, locataireId, mois });
}

export async function listQuittances(locataireId?: number | null, annee?: string | null): Promise<Quittance[]> {
  return invoke('list_quittances', { locataireId: locataireId ?? null, annee: annee ?? null });
}

export async function generateQuittance(locataireId: number, mois: string): Promise<string> {
  return invoke('generate_quittance', { locataireId, mois });
}

export async function setQuittanceState(id: number, code: string): Promise<null> {
  return invoke('set_quittance_state', { id, code });
}

export async function deleteQuittance(id: number): Promise<null> {
  return invoke('delete_quittance', { id });
}

export async function openPdf(id: number): Promise<string | null> {
  return invoke('open_pdf', { id });
}

export async function openQuittancesFolder(): Promise<null> {
  return invoke('open_quittances_folder', {});
}

export async function archiveQuittance(id: number): Promise<null> {
  return invoke('archive_quittance', { id });
}

export async function sendAllReadyQuittances(): Promise<number> {
  return invoke('send_all_ready_quittances', {});
}

export async function generateAllLocatairesForMois(mois: string): Promise<number> {
  return invoke('generate_all_locataires_for_mois', { mois });
}

export async function sendQuittanceEmail(quittanceId: number): Promise<null> {
  return invoke('send_quittance_email', { quittanceId });
}

export async function getPaymentHistory(locataireId: number, annee?: string | null): Promise<PaymentHistory> {
  return invoke('get_payment_history', { locataireId, annee: annee ?? null });
}
