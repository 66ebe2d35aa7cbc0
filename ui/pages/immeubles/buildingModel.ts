// What the buildings page shows, apart from how it draws it.
import type { BuildingAdjustedKpis, BuildingFinancialStats, BuildingStats, Immeuble, ImmeubleForm } from '../../api';
import { EMPTY, formatAmount } from '../../shell/format';

export type BuildingTab = 'pilotage' | 'informations' | 'financement';

export const BUILDING_TABS: { id: BuildingTab; label: string }[] = [
  { id: 'pilotage', label: 'Vue KPI' },
  { id: 'informations', label: 'Informations générales' },
  { id: 'financement', label: 'Financement & charges' },
];

export function newBuildingForm(): ImmeubleForm {
  return {
    nom: '',
    adresse: '',
    commentaire: '',
    valeur_acquisition: 0,
    date_achat: null,
    taxe_fonciere_annuelle: 0,
    assurance_pno_annuelle: 0,
    charges_non_recuperables_annuelles: 0,
    mensualite_emprunt: 0,
    date_fin_pret: null,
    apport_initial: 0,
  };
}

export function formFromBuilding(building: Immeuble): ImmeubleForm {
  return { ...building };
}

/** Buildings whose name, address or comment hold the trimmed text, in any case. */
export function filterBuildings(buildings: Immeuble[], search: string): Immeuble[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return buildings;
  return buildings.filter((b) => [b.nom, b.adresse, b.commentaire].join(' ').toLowerCase().includes(needle));
}

/** 9 → "9.00 %". */
export function formatRate(percent: number, decimals = 2): string {
  return `${percent.toFixed(decimals)} %`;
}

export type KpiColour = 'green' | 'red' | 'blue' | 'grey' | 'darkGrey' | 'orange' | 'slate';
export type KpiTone = 'positive' | 'negative';

export interface Kpi {
  label: string;
  value: string;
  colour: KpiColour;
  tone?: KpiTone;
}

export interface KpiGroupModel {
  title: string;
  /** The headline group: emphasised cards, kept in view while the page scrolls. */
  headline?: boolean;
  cards: Kpi[];
}

const signColour = (value: number): KpiColour => (value >= 0 ? 'green' : 'red');
const signTone = (value: number): KpiTone => (value >= 0 ? 'positive' : 'negative');

/** The six groups of the "Vue KPI" tab; a missing record counts as zeros. */
export function kpiGroups(
  stats: BuildingStats | null,
  financial: BuildingFinancialStats | null,
  adjusted: BuildingAdjustedKpis | null,
): KpiGroupModel[] {
  const s = stats ?? {
    total_lots: 0,
    occupied_lots: 0,
    monthly_income: 0,
    total_arrears: 0,
    occupancy_rate: 0,
    gross_yield: 0,
  };
  const f = financial;
  const monthlyCashflow = f?.cashflow_monthly_before_tax ?? 0;
  const yearlyCashflow = f?.cashflow_yearly_before_tax ?? 0;
  const netYield = f?.net_yield_before_tax_percent ?? 0;
  const equityYield = f?.equity_yield_percent ?? 0;
  const loanLabel = f?.loan_remaining_label ?? null;
  const a = adjusted ?? {
    travaux_annee_en_cours: 0,
    cashflow_mensuel_ajuste: 0,
    cashflow_annuel_ajuste: 0,
    rendement_net_ajuste_percent: 0,
  };

  return [
    {
      title: 'Indicateurs clés',
      headline: true,
      cards: [
        {
          label: 'Cash-flow mensuel avant impôt',
          value: formatAmount(monthlyCashflow),
          colour: signColour(monthlyCashflow),
          tone: signTone(monthlyCashflow),
        },
        { label: 'Rendement net avant impôt', value: formatRate(netYield), colour: signColour(netYield) },
        {
          label: 'Cash-flow annuel avant impôt',
          value: formatAmount(yearlyCashflow),
          colour: signColour(yearlyCashflow),
          tone: signTone(yearlyCashflow),
        },
      ],
    },
    {
      title: 'KPI ajustés travaux',
      cards: [
        { label: 'Travaux année en cours', value: formatAmount(a.travaux_annee_en_cours), colour: 'red' },
        {
          label: 'Cash-flow mensuel ajusté',
          value: formatAmount(a.cashflow_mensuel_ajuste),
          colour: signColour(a.cashflow_mensuel_ajuste),
        },
        {
          label: 'Cash-flow annuel ajusté',
          value: formatAmount(a.cashflow_annuel_ajuste),
          colour: signColour(a.cashflow_annuel_ajuste),
        },
        {
          label: 'Rendement net ajusté',
          value: formatRate(a.rendement_net_ajuste_percent),
          colour: signColour(a.rendement_net_ajuste_percent),
        },
      ],
    },
    {
      title: 'Rentabilité',
      cards: [
        { label: 'Rendement brut', value: formatRate(s.gross_yield * 100), colour: 'darkGrey' },
        {
          label: 'Rendement fonds propres',
          value: equityYield !== 0 ? formatRate(equityYield) : EMPTY,
          colour: equityYield > 0 ? 'blue' : equityYield < 0 ? 'red' : 'grey',
        },
      ],
    },
    {
      title: 'Revenus',
      cards: [
        {
          label: 'Revenu mensuel brut',
          value: formatAmount(f ? f.revenue_monthly : s.monthly_income),
          colour: 'green',
        },
        { label: 'Revenu annuel brut', value: formatAmount(f?.revenue_yearly ?? 0), colour: 'green' },
      ],
    },
    {
      title: 'Charges & financement',
      cards: [
        {
          label: 'Charges propriétaire mensuelles',
          value: formatAmount(f?.owner_charges_monthly ?? 0),
          colour: 'orange',
        },
        {
          label: 'Charges propriétaire annuelles',
          value: formatAmount(f?.owner_charges_yearly ?? 0),
          colour: 'orange',
        },
        { label: 'Mensualité emprunt', value: formatAmount(f?.loan_payment_monthly ?? 0), colour: 'slate' },
        {
          label: 'Durée restante du prêt',
          value: loanLabel ?? EMPTY,
          colour: loanLabel === 'Prêt terminé' ? 'grey' : 'blue',
        },
      ],
    },
    {
      title: "Vue d'ensemble",
      cards: [
        { label: 'Lots', value: String(Math.trunc(s.total_lots)), colour: 'darkGrey' },
        { label: 'Occupés', value: String(s.occupied_lots), colour: 'blue' },
        { label: 'Taux occupation', value: formatRate(s.occupancy_rate * 100, 1), colour: 'darkGrey' },
        { label: 'Encours', value: formatAmount(s.total_arrears), colour: s.total_arrears > 0 ? 'red' : 'green' },
      ],
    },
  ];
}
