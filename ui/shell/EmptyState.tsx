import type { ComponentChildren } from 'preact';
import { CreditCard, FileBraces, FileText, Hammer, Inbox, Plus, Users } from 'lucide-preact';

export interface EmptyStateAction {
  label: string;
  onClick: () => void;
}

export interface EmptyStateProps {
  icon?: ComponentChildren;
  title: string;
  description?: string;
  action?: EmptyStateAction;
  hint?: string;
}

/** The panel shown in place of an empty list. */
export function EmptyState({ icon, title, description, action, hint }: EmptyStateProps) {
  return (
    <div class="flex flex-col items-center justify-center px-4 py-16 text-center" data-testid="empty-state">
      <div class="mb-4 flex h-16 w-16 items-center justify-center rounded-full bg-gray-100">
        {icon ?? <Inbox size={32} class="text-gray-400" aria-hidden />}
      </div>
      <h3 class="text-lg font-semibold text-gray-900">{title}</h3>
      {description ? <p class="mt-2 max-w-sm text-center text-sm text-gray-600">{description}</p> : null}
      {action ? (
        <button
          type="button"
          class="mt-6 inline-flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700"
          onClick={action.onClick}
        >
          <Plus size={16} aria-hidden />
          {action.label}
        </button>
      ) : null}
      {hint ? <p class="mt-4 max-w-sm text-center text-xs text-gray-500 italic">{hint}</p> : null}
    </div>
  );
}

const presetIcon = (Icon: typeof Inbox) => <Icon size={32} class="text-gray-400" aria-hidden />;

/** Texts of the usual empty lists; pages override single fields: `{ ...emptyStatePresets.lots, title: '…' }`. */
export const emptyStatePresets = {
  lots: {
    icon: presetIcon(FileBraces),
    title: 'Aucun lot',
    description: 'Ajoutez des lots à vos immeubles pour attribuer des locataires',
    hint: 'Les lots représentent les unités louables : appartements, maisons, bureaux',
  },
  travaux: {
    icon: presetIcon(Hammer),
    title: 'Aucun travail',
    description: 'Créez un travail pour suivre les rénovations et maintenances',
    hint: 'Suivi détaillé des coûts, artisans et calendrier des travaux',
  },
  quittances: {
    icon: presetIcon(FileText),
    title: 'Aucune quittance',
    description: "Générez des quittances après l'enregistrement des loyers",
    hint: 'Les quittances documentent les paiements et sont requises légalement',
  },
  artisans: {
    icon: presetIcon(Users),
    title: 'Aucun artisan',
    description: 'Ajoutez vos artisans et prestataires pour les travaux',
    hint: 'Répertoire centralisé des contacts pour vos interventions',
  },
  charges: {
    icon: presetIcon(CreditCard),
    title: 'Aucune charge',
    description: 'Enregistrez les charges communes pour ventilation aux locataires',
    hint: 'Ventilation automatique par lot ou par immeuble',
  },
  documents: {
    icon: presetIcon(FileText),
    title: 'Aucun document',
    description: 'Organisez vos documents, baux, états des lieux et courriers',
    hint: 'Gestion documentaire centralisée pour retrouver rapidement les pièces',
  },
} satisfies Record<string, EmptyStateProps>;
