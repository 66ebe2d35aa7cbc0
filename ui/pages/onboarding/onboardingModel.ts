import type { Bailleur, OnboardingState, SmtpConfigView } from '../../api';
import type { LatestLine } from '../../shell/latest';

/** What each step is judged on: the live answers of the other features. */
export interface OnboardingInputs {
  bailleur: Pick<Bailleur, 'nom' | 'email'>;
  smtp: Pick<SmtpConfigView, 'server' | 'user' | 'port' | 'password_set'>;
  immeubles: readonly unknown[];
  lots: readonly unknown[];
  locataires: readonly unknown[];
  baux: readonly unknown[];
}

export interface OnboardingStepDef {
  id: string;
  label: string;
  page: string;
  description: string;
  done: (inputs: OnboardingInputs) => boolean;
}

export interface OnboardingStep {
  id: string;
  label: string;
  page: string;
  description: string;
  done: boolean;
}

const filled = (text: string | null | undefined) => (text ?? '').trim() !== '';

export const ONBOARDING_STEPS: readonly OnboardingStepDef[] = [
  {
    id: 'welcome',
    label: 'Bienvenue',
    page: 'dashboard',
    description: 'Comprendre le parcours de démarrage Fenwara.',
    done: () => true,
  },
  {
    id: 'bailleur',
    label: 'Bailleur',
    page: 'configuration',
    description: "Renseigner au moins le nom et l'email du bailleur.",
    done: ({ bailleur }) => filled(bailleur.nom) && filled(bailleur.email),
  },
  {
    id: 'smtp',
    label: 'SMTP',
    page: 'configuration',
    description: 'Configurer serveur SMTP, utilisateur, mot de passe et port.',
    // The stored password never comes back: `password_set` says whether there is one.
    done: ({ smtp }) =>
      filled(smtp.server) && filled(smtp.user) && smtp.password_set && Number.isFinite(smtp.port) && smtp.port > 0,
  },
  {
    id: 'immeuble',
    label: 'Immeuble',
    page: 'immeubles',
    description: 'Créer au moins un immeuble.',
    done: ({ immeubles }) => immeubles.length > 0,
  },
  {
    id: 'lot',
    label: 'Lot',
    page: 'lots',
    description: 'Créer au moins un lot rattaché à un immeuble.',
    done: ({ lots }) => lots.length > 0,
  },
  {
    id: 'locataire',
    label: 'Locataire',
    page: 'locataires',
    description: 'Créer au moins un locataire actif.',
    done: ({ locataires }) => locataires.length > 0,
  },
  {
    id: 'bail',
    label: 'Bail',
    page: 'revisionirl',
    description: 'Créer au moins un bail lié à un locataire.',
    done: ({ baux }) => baux.length > 0,
  },
];

/** The page's count of steps, whatever the stored row says. */
export const TOTAL_STEPS = ONBOARDING_STEPS.length;

export function buildSteps(inputs: OnboardingInputs): OnboardingStep[] {
  return ONBOARDING_STEPS.map(({ done, ...step }) => ({ ...step, done: done(inputs) }));
}

export interface OnboardingProgress {
  doneCount: number;
  total: number;
  /** The first pending step, or the last one when every step is done. */
  current: OnboardingStep | null;
  /** The status a save records. */
  status: 'completed' | 'in_progress';
  percent: number;
}

export function progressOf(steps: readonly OnboardingStep[]): OnboardingProgress {
  const doneCount = steps.filter((s) => s.done).length;
  const current = steps.find((s) => !s.done) ?? steps[steps.length - 1] ?? null;
  return {
    doneCount,
    total: TOTAL_STEPS,
    current,
    status: doneCount >= TOTAL_STEPS ? 'completed' : 'in_progress',
    percent: Math.min(100, (doneCount / TOTAL_STEPS) * 100),
  };
}

/** The recorded progress and the steps judged on the live data, read together. */
export interface OnboardingShown {
  state: OnboardingState;
  steps: OnboardingStep[];
}

/** The client functions the page reads with. */
export interface OnboardingReads {
  getOnboardingState(): Promise<OnboardingState>;
  getBailleur(): Promise<OnboardingInputs['bailleur']>;
  getSmtpConfig(): Promise<OnboardingInputs['smtp']>;
  listImmeubles(): Promise<readonly unknown[]>;
  listLots(immeubleId: null): Promise<readonly unknown[]>;
  listLocataires(): Promise<readonly unknown[]>;
  listBailOptions(): Promise<readonly unknown[]>;
}

/**
 * The page's load: the seven reads asked together and shown together, only while no later load
 * started (the load on arrival answering after the one that follows a validated step); answers
 * whether they were shown.
 */
export function loadOnboarding(
  line: LatestLine,
  reads: OnboardingReads,
  show: (shown: OnboardingShown) => void,
  fail: (reason: unknown) => void,
): Promise<boolean> {
  const read = async (): Promise<OnboardingShown> => {
    const [state, bailleur, smtp, immeubles, lots, locataires, baux] = await Promise.all([
      reads.getOnboardingState(),
      reads.getBailleur(),
      reads.getSmtpConfig(),
      reads.listImmeubles(),
      reads.listLots(null),
      reads.listLocataires(),
      reads.listBailOptions(),
    ]);
    return { state, steps: buildSteps({ bailleur, smtp, immeubles, lots, locataires, baux }) };
  };
  return line.apply(read, show, fail);
}
