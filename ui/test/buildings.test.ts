import { describe, expect, it } from 'vitest';
import type { BuildingFinancialStats, BuildingStats, Immeuble } from '../api';
import {
  filterBuildings,
  formFromBuilding,
  kpiGroups,
  newBuildingForm,
  type Kpi,
} from '../pages/immeubles/buildingModel';

const building = (over: Partial<Immeuble>): Immeuble => ({
  ...newBuildingForm(),
  id: 1,
  nom: 'Immeuble',
  ...over,
});

describe('building list and form', () => {
  const list = [
    building({ id: 1, nom: 'Les Tilleuls', adresse: '3 rue des Lilas' }),
    building({ id: 2, nom: 'Le Moulin', adresse: '', commentaire: 'Proche de la RUE principale' }),
    building({ id: 3, nom: 'Rueil centre', adresse: 'avenue Foch' }),
    building({ id: 4, nom: 'La Forge', adresse: 'place du marché' }),
  ];

  it('searches name, address and comment, trimmed and in any case', () => {
    expect(filterBuildings(list, '  RUE ').map((b) => b.id)).toEqual([1, 2, 3]);
    expect(filterBuildings(list, 'MARCHÉ').map((b) => b.id)).toEqual([4]);
    expect(filterBuildings(list, '   ')).toBe(list);
    expect(filterBuildings(list, 'zzz')).toEqual([]);
  });

  it('starts a new building with zeros and no dates, and edits a copy of the row', () => {
    const form = newBuildingForm();
    expect(form).not.toHaveProperty('id');
    expect(form.date_achat).toBeNull();
    expect(form.date_fin_pret).toBeNull();
    const row = list[0];
    const edited = formFromBuilding(row);
    expect(edited).toEqual(row);
    edited.nom = 'Autre';
    expect(row.nom).toBe('Les Tilleuls');
  });
});

const stats: BuildingStats = {
  total_lots: 3,
  occupied_lots: 1,
  monthly_income: 750,
  total_arrears: 0,
  occupancy_rate: 1 / 3,
  gross_yield: 0.09,
};

const financial: BuildingFinancialStats = {
  revenue_monthly: 750,
  revenue_yearly: 9000,
  owner_charges_yearly: 1200,
  owner_charges_monthly: 100,
  loan_payment_monthly: 1183.333,
  loan_payment_yearly: 14200,
  cashflow_monthly_before_tax: -533.333,
  cashflow_yearly_before_tax: -6400,
  gross_yield_percent: 9,
  net_yield_before_tax_percent: 7.8,
  equity_yield_percent: 0,
  loan_end_date: null,
  loan_remaining_label: null,
};

function card(groups: ReturnType<typeof kpiGroups>, label: string): Kpi {
  const found = groups.flatMap((g) => g.cards).find((c) => c.label === label);
  if (!found) throw new Error(`no card ${label}`);
  return found;
}

describe('building figures', () => {
  it('lays out six groups in order, the headline first', () => {
    const groups = kpiGroups(stats, financial, null);
    expect(groups.map((g) => [g.title, g.cards.length])).toEqual([
      ['Indicateurs clés', 3],
      ['KPI ajustés travaux', 4],
      ['Rentabilité', 2],
      ['Revenus', 2],
      ['Charges & financement', 4],
      ["Vue d'ensemble", 4],
    ]);
    expect(groups.filter((g) => g.headline).map((g) => g.title)).toEqual(['Indicateurs clés']);
  });

  it('shows rates, amounts and colours as the landlord reads them', () => {
    const groups = kpiGroups(stats, financial, null);
    expect(card(groups, 'Taux occupation').value).toBe('33.3 %');
    expect(card(groups, 'Rendement brut').value).toBe('9.00 %');
    expect(card(groups, 'Cash-flow mensuel avant impôt')).toEqual({
      label: 'Cash-flow mensuel avant impôt',
      value: '-533.33 €',
      colour: 'red',
      tone: 'negative',
    });
    expect(card(groups, 'Rendement net avant impôt')).toEqual({
      label: 'Rendement net avant impôt',
      value: '7.80 %',
      colour: 'green',
    });
    expect(card(groups, 'Rendement fonds propres')).toMatchObject({ value: '—', colour: 'grey' });
    expect(card(groups, 'Durée restante du prêt')).toMatchObject({ value: '—', colour: 'blue' });
    expect(card(groups, 'Encours')).toMatchObject({ value: '0.00 €', colour: 'green' });
    expect(card(groups, 'Lots').value).toBe('3');
  });

  it.each([
    [12.5, '12.50 %', 'blue'],
    [-3, '-3.00 %', 'red'],
  ])('colours an equity yield of %d', (percent, value, colour) => {
    const groups = kpiGroups(stats, { ...financial, equity_yield_percent: percent }, null);
    expect(card(groups, 'Rendement fonds propres')).toMatchObject({ value, colour });
  });

  it.each([
    ['Prêt terminé', 'grey'],
    ['2 ans 4 mois', 'blue'],
  ])('colours the loan label %j', (label, colour) => {
    const groups = kpiGroups(stats, { ...financial, loan_remaining_label: label }, null);
    expect(card(groups, 'Durée restante du prêt')).toMatchObject({ value: label, colour });
  });

  it('counts absent records as zeros, the monthly income standing in for the revenue', () => {
    const groups = kpiGroups({ ...stats, total_arrears: 40 }, null, null);
    expect(card(groups, 'Revenu mensuel brut').value).toBe('750.00 €');
    expect(card(groups, 'Revenu annuel brut').value).toBe('0.00 €');
    expect(card(groups, 'Cash-flow mensuel avant impôt')).toMatchObject({
      value: '0.00 €',
      colour: 'green',
      tone: 'positive',
    });
    expect(card(groups, 'Travaux année en cours')).toMatchObject({ value: '0.00 €', colour: 'red' });
    expect(card(groups, 'Encours')).toMatchObject({ value: '40.00 €', colour: 'red' });
    const empty = kpiGroups(null, null, null);
    expect(card(empty, 'Taux occupation').value).toBe('0.0 %');
    expect(card(empty, 'Revenu mensuel brut').value).toBe('0.00 €');
  });

  it('signs the works-adjusted figures', () => {
    const groups = kpiGroups(stats, financial, {
      travaux_annee_en_cours: 4800,
      cashflow_mensuel_ajuste: -400,
      cashflow_annuel_ajuste: -4800,
      rendement_net_ajuste_percent: 4.2,
    });
    expect(card(groups, 'Travaux année en cours').value).toBe('4800.00 €');
    expect(card(groups, 'Cash-flow mensuel ajusté')).toMatchObject({ value: '-400.00 €', colour: 'red' });
    expect(card(groups, 'Rendement net ajusté')).toMatchObject({ value: '4.20 %', colour: 'green' });
  });
});
