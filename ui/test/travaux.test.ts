import { describe, expect, it } from 'vitest';
import type { Artisan, Travaux } from '../api';
import {
  contractorsForCategory,
  emptyTravauxForm,
  formFromWork,
  formToSend,
  formatVariancePercent,
  formatWorkDate,
  narrowedLine,
  priorityOption,
  searchWorks,
  statusOption,
} from '../pages/travaux/worksModel';
import { fileNameOf, nameAfterPick } from '../shell/attachedDocuments';
import { formatEuroAmount, formatSignedEuro } from '../shell/format';

const nbsp = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ');

const artisan = (id: number, nom: string, specialite: string): Artisan => ({
  id,
  nom,
  specialite,
  telephone: '',
  email: '',
  siret: '',
  assurance: '',
  rib: '',
  rating: null,
  rating_comment: '',
  notes: '',
});

const work = (fields: Partial<Travaux>): Travaux => ({
  ...emptyTravauxForm(),
  id: 1,
  immeuble_nom: null,
  lot_ref: null,
  artisan_nom: null,
  budget_variance_amount: 0,
  budget_variance_percent: null,
  is_overdue: false,
  ...fields,
});

describe('works amounts and dates', () => {
  it.each([
    [250.004, '+250 €'],
    [250.5, '+250,5 €'],
    [-200, '-200 €'],
    [-0.004, '0 €'],
    [0, '0 €'],
    [1234.56, '+1 234,56 €'],
  ])('signed amount %s reads %s', (value, want) => {
    expect(nbsp(formatSignedEuro(value))).toBe(want);
  });

  it('writes amounts without forced decimals', () => {
    expect(nbsp(formatEuroAmount(1500))).toBe('1 500 €');
    expect(nbsp(formatEuroAmount(1234.5))).toBe('1 234,5 €');
  });

  it.each([
    [25, '+25.0 %'],
    [-20, '-20.0 %'],
    [0, '0.0 %'],
    [33.333, '+33.3 %'],
    [null, 'n/a'],
  ])('percentage %s reads %s', (value, want) => {
    expect(formatVariancePercent(value)).toBe(want);
  });

  it.each([
    ['2024-05-01', '01/05/2024'],
    [null, '—'],
    ['', '—'],
  ])('date %j reads %s', (text, want) => {
    expect(formatWorkDate(text)).toBe(want);
  });
});

describe('works editor', () => {
  it.each([
    [2500, 0, 2500],
    [2500, 100, 100],
    [0, 0, 0],
  ])('planned %s and actual %s send an actual cost of %s', (prevu, reel, sent) => {
    const form = { ...emptyTravauxForm(3), cout_prevu: prevu, cout_reel: reel };
    expect(formToSend(form).cout_reel).toBe(sent);
    expect(form.cout_reel).toBe(reel);
  });

  it('copies the fifteen form keys of a listed work', () => {
    const w = work({ id: 9, titre: ' Toiture ', immeuble_id: 2, budget_variance_amount: 5, is_overdue: true });
    const form = formFromWork(w);
    expect(Object.keys(form).sort()).toEqual(Object.keys(emptyTravauxForm()).sort());
    expect(form).toMatchObject({ id: 9, titre: ' Toiture ', immeuble_id: 2 });
  });

  it('narrows the contractors to the category when one of them has it', () => {
    const all = [
      artisan(1, 'Martin', 'Plomberie,Chauffage'),
      artisan(2, 'Volta', 'Électricité'),
      artisan(3, 'Pinceau', 'Peinture'),
    ];
    const plomberie = contractorsForCategory(all, 'Plomberie');
    expect(plomberie).toEqual({ artisans: [all[0]], narrowed: true });
    expect(narrowedLine(plomberie.artisans.length, 'Plomberie')).toBe('✓ 1 artisan pour "Plomberie" —');
    expect(narrowedLine(2, 'Peinture')).toBe('✓ 2 artisans pour "Peinture" —');
    expect(contractorsForCategory(all, 'Toiture')).toEqual({ artisans: all, narrowed: false });
    expect(contractorsForCategory(all, '')).toEqual({ artisans: all, narrowed: false });
    // Pieces are trimmed; "Plomb" is no speciality of anyone.
    expect(contractorsForCategory([artisan(4, 'X', ' Chauffage , Plomberie')], 'Plomberie').narrowed).toBe(true);
    expect(contractorsForCategory(all, 'Plomb').narrowed).toBe(false);
  });

  it('searches title, description, contractor and building in any case', () => {
    const works = [
      work({ id: 1, titre: 'Réfection toiture' }),
      work({ id: 2, titre: 'Peinture', immeuble_nom: 'Les Toits' }),
      work({ id: 3, titre: 'Plomberie', artisan_nom: null, description: 'cuisine' }),
    ];
    expect(searchWorks(works, 'toit').map((w) => w.id)).toEqual([1, 2]);
    expect(searchWorks(works, 'CUISINE').map((w) => w.id)).toEqual([3]);
    expect(searchWorks(works, '')).toBe(works);
  });

  it('labels the codes, an unknown priority as normal', () => {
    expect(statusOption('en_cours')?.label).toBe('En cours');
    expect(statusOption('Termine')).toBeUndefined();
    expect(priorityOption('urgent').label).toBe('Urgente');
    expect(priorityOption('??').label).toBe('Normale');
  });

  it('takes the chosen file name unless a name was typed', () => {
    expect(fileNameOf('C:\\Users\\moi\\devis.pdf')).toBe('devis.pdf');
    expect(fileNameOf('/tmp/facture.pdf')).toBe('facture.pdf');
    expect(nameAfterPick('  ', 'C:\\a\\b.pdf')).toBe('b.pdf');
    expect(nameAfterPick('Mon devis', '/tmp/x.pdf')).toBe('Mon devis');
  });
});
