import { useCallback, useEffect, useState } from 'preact/hooks';
import { listUpdateEvents, recordUpdateCheck, type AppUpdateEvent } from '../../api';
import { errorText, useFailureNotice, useNotification } from '../../shell/notifications';
import { appVersion } from '../../shell/opener';
import { useLatest } from '../../shell/useLatest';
import { UNKNOWN_VERSION, compareVersions, fetchManifest, statusLook } from './updateModel';
import { PageFrame } from '../../shell/PageFrame';

type Outcome = { kind: 'up_to_date' } | { kind: 'available'; version: string };

/** Whether a newer version is published, and the log of the checks. */
export function UpdatesPage() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [version, setVersion] = useState<string | null>(null);
  const [events, setEvents] = useState<AppUpdateEvent[]>([]);
  const [checking, setChecking] = useState(false);
  const [outcome, setOutcome] = useState<Outcome | null>(null);

  const eventLoads = useLatest();
  const versionLoads = useLatest();
  useEffect(() => {
    void eventLoads.apply(listUpdateEvents, setEvents, fail);
    void versionLoads.apply(appVersion, setVersion, () => setVersion(UNKNOWN_VERSION));
  }, [fail, eventLoads, versionLoads]);

  const check = useCallback(async () => {
    if (version === null) return;
    setOutcome(null);
    setChecking(true);
    try {
      const manifest = await fetchManifest();
      if (manifest.kind === 'error') {
        // A failed check is logged as one and never reads as "up to date".
        await recordUpdateCheck(version, version, 'error');
        setEvents(await listUpdateEvents());
        notify.error(`Vérification impossible : ${manifest.reason}`);
        return;
      }
      const status = compareVersions(manifest.version, version);
      await recordUpdateCheck(version, manifest.version, status);
      setEvents(await listUpdateEvents());
      if (status === 'up_to_date') {
        setOutcome({ kind: 'up_to_date' });
        notify.success('Vous utilisez la dernière version.');
      } else {
        setOutcome({ kind: 'available', version: manifest.version });
        notify.info(`Mise à jour disponible : v${manifest.version}`);
      }
    } catch (e) {
      setOutcome(null);
      notify.error(`Vérification impossible : ${errorText(e)}`);
    } finally {
      setChecking(false);
    }
  }, [version, notify]);

  return (
    <PageFrame>
      <section class="card flex flex-wrap items-center justify-between gap-4">
        <div>
          <h2 class="text-xl font-semibold text-gray-800">Mises à jour</h2>
          {version !== null ? (
            <p class="mt-1 flex flex-wrap items-center gap-2 text-sm text-gray-600" data-testid="updates-version">
              Version actuelle : <span class="font-mono">{version}</span>
              {outcome?.kind === 'up_to_date' ? (
                <span class="badge bg-green-100 text-green-800" data-testid="updates-badge">
                  À jour
                </span>
              ) : null}
              {outcome?.kind === 'available' ? (
                <span class="badge bg-amber-100 text-amber-800" data-testid="updates-badge">
                  {`v${outcome.version} disponible`}
                </span>
              ) : null}
            </p>
          ) : null}
        </div>
        <button type="button" class="btn-primary" disabled={checking || version === null} onClick={() => void check()}>
          {checking ? 'Vérification…' : 'Vérifier maintenant'}
        </button>
      </section>
      <section class="card overflow-x-auto">
        <table class="w-full text-sm" data-testid="updates-table">
          <thead>
            <tr class="border-b text-left text-gray-600">
              <th class="py-2 pr-3">Version locale</th>
              <th class="py-2 pr-3">Version cible</th>
              <th class="py-2 pr-3">Statut</th>
              <th class="py-2">Vérifié le</th>
            </tr>
          </thead>
          <tbody>
            {events.length === 0 ? (
              <tr>
                <td colSpan={4} class="py-6 text-center text-gray-500">
                  Aucune vérification effectuée
                </td>
              </tr>
            ) : (
              events.map((event) => {
                const look = statusLook(event.status);
                return (
                  <tr key={event.id} class="border-b border-gray-100 last:border-0">
                    <td class="py-2 pr-3 font-mono">{event.from_version}</td>
                    <td class="py-2 pr-3 font-mono">{event.to_version}</td>
                    <td class="py-2 pr-3">
                      <span class={`badge ${look.tone}`}>{look.text}</span>
                    </td>
                    <td class="py-2 text-gray-500">{event.checked_at}</td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </section>
    </PageFrame>
  );
}
