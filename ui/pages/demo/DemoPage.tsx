import { useState } from 'preact/hooks';
import { cleanDemoData, seedDemoData } from '../../api';
import { errorText, useNotification } from '../../shell/notifications';
import { PageFrame } from '../../shell/PageFrame';

/** Writes the fictional portfolio for the active owner, and removes exactly it again. */
export function DemoPage() {
  const notify = useNotification();
  const [generating, setGenerating] = useState(false);
  const [removing, setRemoving] = useState(false);
  const busy = generating || removing;

  const run = async (question: string, setRunning: (running: boolean) => void, command: () => Promise<string>) => {
    if (!window.confirm(question)) return;
    setRunning(true);
    try {
      notify.success(await command());
    } catch (e) {
      notify.error(errorText(e));
    } finally {
      setRunning(false);
    }
  };

  const buttonState = busy ? 'cursor-not-allowed opacity-50' : '';

  return (
    <PageFrame narrow>
      <section class="card" data-testid="demo-generate">
        <h2 class="mb-2 text-lg font-semibold text-gray-800">Générer des données de démo</h2>
        <p class="mb-4 text-sm text-gray-600">
          Crée un jeu de données de démonstration (immeuble, lot, locataire, bail, loyer, quittances) pour permettre une
          démonstration commerciale complète. Les données sont créées pour le propriétaire actif.
        </p>
        <button
          type="button"
          class={`btn-primary ${buttonState}`}
          disabled={busy}
          onClick={() =>
            void run('Générer un jeu de données de démo pour ce propriétaire ?', setGenerating, seedDemoData)
          }
        >
          {generating ? 'Génération en cours...' : 'Générer dataset démo'}
        </button>
      </section>
      <section class="card border-orange-300 bg-orange-50" data-testid="demo-remove">
        <h2 class="mb-2 text-lg font-semibold text-orange-900">Nettoyer les données de démo</h2>
        <p class="mb-4 text-sm text-orange-800">
          Supprime toutes les données de démo (immeuble, lot, locataire, bail, loyer, quittances) pour ce propriétaire.
          Cette action est irréversible.
        </p>
        <button
          type="button"
          class={`btn-danger bg-red-600 text-white hover:bg-red-700 ${buttonState}`}
          disabled={busy}
          onClick={() =>
            void run(
              'Supprimer toutes les données de démo pour ce propriétaire ? Cette action est irréversible.',
              setRemoving,
              cleanDemoData,
            )
          }
        >
          {removing ? 'Suppression en cours...' : 'Supprimer données de démo'}
        </button>
      </section>
    </PageFrame>
  );
}
