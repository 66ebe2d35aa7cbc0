import { useCallback, useEffect, useState } from 'preact/hooks';
import {
  getBailleur,
  getOnboardingState,
  getSmtpConfig,
  listBailOptions,
  listImmeubles,
  listLocataires,
  listLots,
  saveOnboardingState,
  type OnboardingState,
} from '../../api';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import type { OnboardingPageProps } from '../../shell/pageProps';
import { loadOnboarding, progressOf, type OnboardingStep } from './onboardingModel';
import { PageFrame } from '../../shell/PageFrame';
import { useLatest } from '../../shell/useLatest';

/** The start-up assistant: seven steps judged on the live data, and the progress it records. */
export function OnboardingPage({ onNavigate }: OnboardingPageProps) {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [loading, setLoading] = useState(true);
  const [state, setState] = useState<OnboardingState | null>(null);
  const [steps, setSteps] = useState<OnboardingStep[] | null>(null);

  const loads = useLatest();

  // A load overtaken by a later one leaves "loading" to it.
  const load = useCallback(async () => {
    setLoading(true);
    await loadOnboarding(
      loads,
      { getOnboardingState, getBailleur, getSmtpConfig, listImmeubles, listLots, listLocataires, listBailOptions },
      (shown) => {
        setState(shown.state);
        setSteps(shown.steps);
        setLoading(false);
      },
      (e) => {
        fail(e);
        setLoading(false);
      },
    );
  }, [fail, loads]);

  useEffect(() => {
    void load();
  }, [load]);

  const progress = steps ? progressOf(steps) : null;
  const current = progress?.current ?? null;

  const record = async () => {
    if (!progress || !current) return;
    await saveOnboardingState(current.id, progress.doneCount, progress.status);
  };

  const validateNext = async () => {
    if (!current) return;
    if (!current.done) {
      notify.error(`Pré-requis non rempli: ${current.label}.`);
      return;
    }
    try {
      await record();
      await load();
      notify.success('Progression onboarding synchronisée.');
    } catch (e) {
      fail(e);
    }
  };

  const synchronise = async () => {
    try {
      await record();
      notify.success('État onboarding mis à jour.');
      await load();
    } catch (e) {
      fail(e);
    }
  };

  return (
    <PageFrame>
      <h2 class="text-xl font-semibold text-gray-800">Assistant de démarrage</h2>
      <section class="card space-y-4" data-testid="onboarding-card">
        <p class="text-gray-600">
          Cet assistant guide la configuration initiale pour rendre Fenwara opérationnel rapidement.
        </p>
        {loading && !steps ? <p class="text-gray-500">Analyse des prérequis en cours...</p> : null}
        {steps && progress && current ? (
          <>
            <div class="flex flex-wrap items-center gap-6 text-sm">
              <p data-testid="onboarding-current">
                Étape courante: <strong>{current.label}</strong>
              </p>
              <p data-testid="onboarding-progress">
                Progression: <strong>{`${progress.doneCount}/${progress.total}`}</strong>
              </p>
            </div>
            <div
              class="h-2 w-full overflow-hidden rounded-full bg-gray-200"
              role="progressbar"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={Math.round(progress.percent)}
            >
              <div class="h-full rounded-full bg-blue-600" style={{ width: `${progress.percent}%` }} />
            </div>
            <div class="rounded-lg border border-blue-200 bg-blue-50 p-4">
              <h3 class="mb-1 text-sm font-semibold text-blue-900">Pré-requis de l'étape courante</h3>
              <p class="text-sm text-blue-800">{current.description}</p>
            </div>
            <div class="flex flex-wrap gap-3">
              <button type="button" class="btn-primary" onClick={() => void validateNext()}>
                Valider l'étape suivante
              </button>
              <button type="button" class="btn-secondary" onClick={() => void synchronise()}>
                Synchroniser l'état
              </button>
              <button type="button" class="btn-secondary" onClick={() => onNavigate(current.page)}>
                Ouvrir la page de l'étape
              </button>
            </div>
            {state ? (
              <p class="text-xs text-gray-500" data-testid="onboarding-updated">
                Dernière mise à jour enregistrée: {state.updated_at}
              </p>
            ) : null}
          </>
        ) : null}
      </section>
      {steps ? (
        <section class="card">
          <h3 class="mb-3 font-semibold text-gray-800">Détail des étapes</h3>
          <ul class="divide-y divide-gray-100" data-testid="onboarding-steps">
            {steps.map((step) => (
              <li key={step.id} class="flex items-center justify-between gap-4 py-3" data-step={step.id}>
                <div>
                  <p class="font-medium text-gray-800">{step.label}</p>
                  <p class="text-sm text-gray-500">{step.description}</p>
                </div>
                <span
                  class={`badge ${step.done ? 'bg-green-100 text-green-800' : 'bg-amber-100 text-amber-800'}`}
                  data-testid={`onboarding-badge-${step.id}`}
                >
                  {step.done ? 'OK' : 'À faire'}
                </span>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
    </PageFrame>
  );
}
