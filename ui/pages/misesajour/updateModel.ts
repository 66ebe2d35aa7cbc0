/** The update server's manifest: only its `version` field is read. */
export const UPDATE_MANIFEST_URL = 'https://mises-a-jour.fenwara.fr/latest.json';

/** A manifest that has not answered within this delay counts as a failure. */
export const MANIFEST_TIMEOUT_MS = 5000;

export const UNKNOWN_VERSION = 'inconnue';

/** The numbers of a dotted version ("1.10.0"), or null for any other text. */
export function parseVersion(text: string): number[] | null {
  if (!/^\d+(\.\d+)*$/.test(text)) return null;
  return text.split('.').map((part) => Number(part));
}

/**
 * "available" only when the published version is higher than the running one,
 * number by number; a running version that does not read ("inconnue") is below any.
 */
export function compareVersions(published: string, running: string): 'available' | 'up_to_date' {
  const found = parseVersion(published);
  const mine = parseVersion(running);
  if (!found) return 'up_to_date';
  if (!mine) return 'available';
  for (let i = 0; i < Math.max(found.length, mine.length); i++) {
    const a = found[i] ?? 0;
    const b = mine[i] ?? 0;
    if (a !== b) return a > b ? 'available' : 'up_to_date';
  }
  return 'up_to_date';
}

export type ManifestReading = { kind: 'version'; version: string } | { kind: 'error'; reason: string };

export const INVALID_MANIFEST = 'manifeste invalide';
export const TIMED_OUT = 'délai de 5 s dépassé';
export const UNREACHABLE = 'serveur injoignable';

/** The published version of a manifest's body; anything but `{"version": "<dotted numbers>"}` is invalid. */
export function readManifest(body: string): ManifestReading {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return { kind: 'error', reason: INVALID_MANIFEST };
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed))
    return { kind: 'error', reason: INVALID_MANIFEST };
  const version = (parsed as { version?: unknown }).version;
  if (typeof version !== 'string' || parseVersion(version) === null) return { kind: 'error', reason: INVALID_MANIFEST };
  return { kind: 'version', version };
}

/** GET the manifest, aborted after the delay; a failure says why. */
export async function fetchManifest(
  fetcher: typeof fetch = fetch,
  url: string = UPDATE_MANIFEST_URL,
  timeoutMs: number = MANIFEST_TIMEOUT_MS,
): Promise<ManifestReading> {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, timeoutMs);
  try {
    const response = await fetcher(url, { method: 'GET', cache: 'no-store', signal: controller.signal });
    if (!response.ok) return { kind: 'error', reason: `HTTP ${response.status}` };
    return readManifest(await response.text());
  } catch {
    return { kind: 'error', reason: timedOut ? TIMED_OUT : UNREACHABLE };
  } finally {
    clearTimeout(timer);
  }
}

export interface StatusLook {
  text: string;
  tone: string;
}

const STATUS_LOOKS: Record<string, StatusLook> = {
  up_to_date: { text: 'À jour', tone: 'bg-green-100 text-green-800' },
  available: { text: 'Mise à jour disponible', tone: 'bg-amber-100 text-amber-800' },
  error: { text: 'Vérification impossible', tone: 'bg-red-100 text-red-800' },
};

/** The badge of a recorded check's status; a code this version does not know shows as stored. */
export function statusLook(status: string): StatusLook {
  return Object.hasOwn(STATUS_LOOKS, status)
    ? STATUS_LOOKS[status]
    : { text: status, tone: 'bg-gray-100 text-gray-700' };
}
