import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { ContractorDetails, Travaux, WorkDetails } from '../api';
import { emptyTravauxForm } from '../pages/travaux/worksModel';
import { acceptDialogs, dismissNotifications, openApp, openPage, type App } from './app';
import { navigateFrame } from './frameNavigation';
import { snapshot, type Server } from './harness';
import { addBuilding } from './records';

let server: Server;
let page: Page;
let app: App;
// The questions of the confirm dialogs, in order.
const asked: string[] = [];

beforeAll(async () => {
  app = await openApp({ onDialog: acceptDialogs });
  ({ server, page } = app);
  page.on('dialog', (dialog) => void asked.push(dialog.message()));
});

afterAll(() => app?.close());

const alert = (title: string, text?: string) => {
  const found = page.getByRole('alert').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
  return text ? found.filter({ hasText: text }) : found;
};
const row = (id: number) => page.locator(`tr[data-travaux-id="${id}"]`);
const editor = () => page.getByTestId('travaux-editor');
const detail = () => page.getByTestId('travaux-detail');
const documentsDialog = () => page.getByTestId('travaux-documents');
const works = () => server.call<Travaux[]>('list_travaux', { immeubleId: null, lotId: null, statut: null });

/** The next "Parcourir..." answers this path, as the desktop's file chooser would. */
async function answerFilePicker(path: string) {
  await page.unroute('**/invoke/select_file');
  await page.route('**/invoke/select_file', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(path) }),
  );
}

/** A file the test makes, to be attached. */
function makeFile(name: string): string {
  const path = join(server.home, name);
  writeFileSync(path, `%PDF-1.4 ${name}\n`);
  return path;
}

describe('works and contractors pages', () => {
  let tilleuls = 0;
  let moulin = 0;
  let martin = 0;
  let fuite = 0;
  let toiture = 0;

  it('adds a contractor with two specialities from the chips', async () => {
    tilleuls = await addBuilding(server, { nom: 'Les Tilleuls' });
    moulin = await addBuilding(server, { nom: 'Le Moulin' });
    await server.call('save_artisan', {
      form: {
        nom: 'Volta Électricité',
        specialite: 'Électricité',
        telephone: '',
        email: '',
        siret: '',
        assurance: '',
        rib: '',
        rating: 4,
        rating_comment: '',
        notes: '',
      },
    });

    await openPage(page, 'Artisans');
    await page.getByTestId('artisan-count').filter({ hasText: '1 artisan' }).waitFor();
    await page.getByRole('button', { name: '+ Ajouter' }).click();
    const form = page.getByTestId('artisan-editor');
    await form.getByText('Nouvel artisan').waitFor();
    await form.locator('input[name=nom]').fill('Plomberie Martin');
    await form.getByTestId('speciality-picker').getByRole('button', { name: 'Plomberie', exact: true }).click();
    await form.getByTestId('speciality-picker').getByRole('button', { name: 'Chauffage', exact: true }).click();
    await form.getByText('Plomberie · Chauffage').waitFor();
    await form.locator('input[name=telephone]').fill('06 11 22 33 44');
    await form.locator('select[name=rating]').selectOption('5');
    await form.getByRole('button', { name: 'Créer' }).click();
    await alert('Artisan créé').waitFor();
    await page.getByTestId('artisan-count').filter({ hasText: '2 artisans' }).waitFor();
    const saved = (await server.call<{ id: number; nom: string; specialite: string }[]>('list_artisans')).find(
      (a) => a.nom === 'Plomberie Martin',
    );
    expect(saved?.specialite).toBe('Plomberie,Chauffage');
    martin = saved!.id;
    await dismissNotifications(page);
  });

  it('creates a work of category Plomberie, its contractor chosen in the narrowed list', async () => {
    await openPage(page, 'Travaux');
    await page.getByText('Aucun travail').waitFor();
    await page.getByRole('button', { name: '+ Nouveau chantier' }).first().click();
    await editor().getByText('Nouveau chantier').waitFor();
    await editor().locator('input[name=titre]').fill('Fuite cuisine');
    await editor().locator('select[name=categorie]').selectOption('Plomberie');
    await editor().getByTestId('contractor-narrowed').filter({ hasText: '✓ 1 artisan pour "Plomberie" —' }).waitFor();
    expect(await editor().locator('select[name=artisan_id] option').allTextContents()).toEqual([
      '— Aucun —',
      'Plomberie Martin (Plomberie,Chauffage)',
    ]);
    await editor().locator('select[name=artisan_id]').selectOption(String(martin));

    // Without a building the work would be nowhere: refused before sending.
    await editor().getByRole('button', { name: 'Créer' }).click();
    await alert('Validation', "L'immeuble est obligatoire.").waitFor();
    await editor().locator('select[name=immeuble_id]').selectOption(String(tilleuls));
    await editor().locator('input[name=cout_prevu]').fill('abc');
    await editor().getByRole('button', { name: 'Créer' }).click();
    await alert('Validation', "« Coût prévu (€) » n'est pas un nombre.").waitFor();
    expect(await works()).toEqual([]);
    await editor().locator('input[name=cout_prevu]').fill('1 250,50');
    await editor().locator('input[name=date_debut]').fill('2024-05-02');
    await editor().getByRole('button', { name: 'Créer' }).click();
    await alert('Chantier créé').waitFor();
    await editor().waitFor({ state: 'detached' });

    const [created] = await works();
    fuite = created.id;
    // An actual cost left at 0 takes the planned one.
    expect(created).toMatchObject({
      titre: 'Fuite cuisine',
      categorie: 'Plomberie',
      artisan_id: martin,
      cout_prevu: 1250.5,
      cout_reel: 1250.5,
    });
    await row(fuite).getByRole('cell', { name: 'Plomberie Martin', exact: true }).waitFor();
    expect(await row(fuite).textContent()).toContain('Les Tilleuls');
    await dismissNotifications(page);
  });

  it('attaches a document made by the test and finds it in the detail', async () => {
    const file = makeFile('devis-fuite.pdf');
    await answerFilePicker(file);
    await row(fuite).getByTitle('Documents').click();
    await documentsDialog().getByText('Documents du chantier: Fuite cuisine').waitFor();
    await documentsDialog().getByText('Aucun document rattaché').waitFor();
    await documentsDialog().getByRole('button', { name: 'Ajouter le document' }).click();
    await alert('Validation', 'Le chemin du fichier est obligatoire.').waitFor();
    await documentsDialog().getByRole('button', { name: 'Parcourir...' }).click();
    await page.waitForFunction(
      () =>
        (document.querySelector('input[name=originalFilename]') as HTMLInputElement | null)?.value ===
        'devis-fuite.pdf',
    );
    await documentsDialog().locator('input[name=comment]').fill('Devis reçu');
    await documentsDialog().getByRole('button', { name: 'Ajouter le document' }).click();
    await alert('Document ajouté').waitFor();
    await documentsDialog().locator('tr[data-document-id]').filter({ hasText: 'devis-fuite.pdf' }).waitFor();
    expect(await documentsDialog().locator('tr[data-document-id]').textContent()).toContain('Devis reçu');
    await dismissNotifications(page);
    await snapshot(page, 'travaux-documents');
    await documentsDialog().getByRole('button', { name: 'Fermer' }).click();

    await row(fuite).getByTitle('Détail').click();
    await detail().getByText('Détail chantier: Fuite cuisine').waitFor();
    expect(await detail().locator('[data-tile=Documents]').textContent()).toContain('1');
    expect(await detail().getByTestId('detail-documents').textContent()).toContain('devis-fuite.pdf');
    expect(await detail().getByTestId('detail-artisan').textContent()).toContain('Note: 5/5');
    await snapshot(page, 'travaux-detail');
    await detail().getByRole('button', { name: 'Fermer' }).click();
  });

  it('changes the status in the detail without touching an actual cost of 0', async () => {
    toiture = await server.call<number>('save_travaux', {
      form: {
        ...emptyTravauxForm(tilleuls),
        titre: 'Toiture',
        categorie: 'Toiture',
        cout_prevu: 2500,
        cout_reel: 0,
        date_debut: '2024-06-01',
        date_fin_prevue: '2024-06-30',
      },
    });
    await page.locator('select[name=filtre_statut]').selectOption('planifie');
    await row(toiture).waitFor();
    await page.locator('select[name=filtre_statut]').selectOption('');
    await row(toiture).getByTitle('Détail').click();
    await detail().getByText('Détail chantier: Toiture').waitFor();
    expect(await detail().locator('[data-line="Durée prévue:"]').textContent()).toContain('29 jours');
    await detail().locator('select[name=detail_statut]').selectOption('en_cours');
    await alert('Statut mis à jour').waitFor();
    const saved = (await works()).find((w) => w.id === toiture)!;
    expect(saved).toMatchObject({ statut: 'en_cours', cout_prevu: 2500, cout_reel: 0, is_overdue: true });
    await row(toiture).getByText('En retard').waitFor();
    await detail().getByRole('button', { name: 'Fermer' }).click();
    await dismissNotifications(page);
    await snapshot(page, 'travaux-page');
  });

  it('opens the editor from a row and shows its screenshot', async () => {
    await row(fuite).getByTitle('Modifier').click();
    await editor().getByText('Modifier le chantier').waitFor();
    expect(await editor().locator('input[name=titre]').inputValue()).toBe('Fuite cuisine');
    await snapshot(page, 'travaux-editor');
    await editor().getByRole('button', { name: 'Annuler' }).click();
  });

  let grange = 0;

  it('follows a focus request to a work of another building', async () => {
    grange = await server.call<number>('save_travaux', { form: { ...emptyTravauxForm(moulin), titre: 'Grange' } });
    await page.locator('select[name=filtre_immeuble]').selectOption(String(tilleuls));
    await row(fuite).waitFor();
    await page.getByTestId('travaux-page').getByRole('searchbox').fill('fuite');
    await navigateFrame(page, { page: 'travaux', focusTravauxId: grange });
    await detail().getByText('Détail chantier: Grange').waitFor();
    await page.waitForFunction(
      (id) => (document.querySelector('select[name=filtre_immeuble]') as HTMLSelectElement).value === id,
      String(moulin),
    );
    expect(await page.getByTestId('travaux-page').getByRole('searchbox').inputValue()).toBe('');
    await row(grange).waitFor();
    await detail().getByRole('button', { name: 'Fermer' }).click();
    await page.locator('select[name=filtre_immeuble]').selectOption('');
  });

  it('on the contractors page, adds and deletes a document and lists the work under Interventions', async () => {
    await openPage(page, 'Artisans');
    await page.locator(`[data-artisan-id="${martin}"]`).click();
    await page.getByTestId('artisan-info').getByText('06 11 22 33 44').waitFor();
    await page.locator('[data-figure="Nombre de chantiers"]').filter({ hasText: '1' }).waitFor();

    await page.getByRole('tab', { name: 'Interventions' }).click();
    await page
      .getByTestId('artisan-interventions')
      .locator(`tr[data-work-id="${fuite}"]`)
      .filter({ hasText: 'Fuite cuisine' })
      .waitFor();

    await page.getByRole('tab', { name: 'Documents' }).click();
    await page.getByText('Aucun document rattaché').waitFor();
    await answerFilePicker(makeFile('kbis-martin.pdf'));
    await page.getByRole('button', { name: 'Parcourir...' }).click();
    await page.waitForFunction(
      () =>
        (document.querySelector('input[name=originalFilename]') as HTMLInputElement | null)?.value ===
        'kbis-martin.pdf',
    );
    await page.locator('select[name=documentType]').selectOption('Kbis');
    await page.getByRole('button', { name: 'Ajouter', exact: true }).click();
    await alert('Document ajouté').waitFor();
    const docs = page.getByTestId('artisan-documents').locator('tr[data-document-id]');
    await docs.filter({ hasText: 'kbis-martin.pdf' }).waitFor();
    const details = await server.call<ContractorDetails>('get_contractor_details', { contractorId: martin });
    expect(details.documents.map((d) => d.document_type)).toEqual(['Kbis']);
    await dismissNotifications(page);
    await snapshot(page, 'artisans-documents');

    await docs.first().getByRole('button', { name: 'Supprimer' }).click();
    await alert('Document supprimé').waitFor();
    expect(asked.at(-1)).toBe('Supprimer ce document ?');
    await page.getByText('Aucun document rattaché').waitFor();
    await page.getByRole('tab', { name: 'Informations' }).click();
    await dismissNotifications(page);
    await snapshot(page, 'artisans-page');
  });

  it('deletes a work from its row, and shows why the detail of a vanished work cannot open', async () => {
    await openPage(page, 'Travaux');
    await row(grange).waitFor();
    await server.call('delete_travaux', { id: grange });
    await row(grange).getByTitle('Détail').click();
    await detail().getByTestId('travaux-detail-failure').getByText('Chantier introuvable.').waitFor();
    await alert('Erreur', 'Chantier introuvable.').waitFor();
    await detail().getByRole('button', { name: 'Fermer' }).click();
    await detail().waitFor({ state: 'detached' });
    await dismissNotifications(page);

    await row(fuite).getByTitle('Supprimer').click();
    await alert('Chantier supprimé').waitFor();
    expect(asked.at(-1)).toBe('Supprimer "Fuite cuisine" ? Cette action est irréversible.');
    await row(fuite).waitFor({ state: 'detached' });
    expect((await works()).map((w) => w.id)).not.toContain(fuite);
    await expect(server.call<WorkDetails>('get_work_details', { workId: fuite })).rejects.toBe('Chantier introuvable.');
  });

  it('deletes contractors; deleting the chosen one returns the detail to rest', async () => {
    await openPage(page, 'Artisans');
    const card = (nom: string) =>
      page.getByTestId('artisan-list').locator('[data-artisan-id]').filter({ hasText: nom });
    await card('Volta Électricité').getByTitle('Supprimer').click();
    await alert('Artisan supprimé').waitFor();
    expect(asked.at(-1)).toBe(`Supprimer l'artisan "Volta Électricité" ? Cette action est irréversible.`);
    await page.getByTestId('artisan-count').filter({ hasText: '1 artisan' }).waitFor();

    await card('Plomberie Martin').getByRole('button').first().click();
    await page.getByTestId('artisan-info').waitFor();
    await card('Plomberie Martin').getByTitle('Supprimer').click();
    await page.getByTestId('artisan-resting').getByText('Gestion des artisans').waitFor();
    await page.getByTestId('artisan-count').filter({ hasText: '0 artisans' }).waitFor();
    await page.getByTestId('artisan-list').getByRole('button', { name: '+ Ajouter un artisan' }).waitFor();
  });

  it('selects a contractor made since the list was loaded when another page asks for it', async () => {
    const id = await server.call<number>('save_artisan', {
      form: {
        nom: 'Toits Durand',
        specialite: 'Toiture',
        telephone: '',
        email: '',
        siret: '',
        assurance: '',
        rib: '',
        rating: null,
        rating_comment: '',
        notes: '',
      },
    });
    await navigateFrame(page, { page: 'artisans', focusArtisanId: id });
    await page.locator(`[data-artisan-id="${id}"][data-selected=true]`).waitFor();
    await page.getByTestId('artisan-info').getByText('Toits Durand').waitFor();
    await page.getByTestId('artisan-count').filter({ hasText: '1 artisan' }).waitFor();
  });
});
