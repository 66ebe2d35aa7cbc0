import { describe, expect, it } from 'vitest';
import {
  INVALID_MANIFEST,
  TIMED_OUT,
  UNREACHABLE,
  UPDATE_MANIFEST_URL,
  compareVersions,
  fetchManifest,
  parseVersion,
  readManifest,
  statusLook,
} from '../pages/misesajour/updateModel';

describe('version comparison', () => {
  it('is "available" only when the published version is higher', () => {
    const cases: Array<[published: string, running: string, want: string]> = [
      ['1.0.0', '1.0.0', 'up_to_date'],
      ['1.0.1', '1.0.0', 'available'],
      ['0.9.9', '1.0.0', 'up_to_date'],
      ['1.10.0', '1.9.0', 'available'],
      ['1.9.0', '1.10.0', 'up_to_date'],
      ['2', '1.99.99', 'available'],
      ['1.0', '1.0.0', 'up_to_date'],
      ['1.0.0.1', '1.0.0', 'available'],
      ['010.0.0', '9.0.0', 'available'],
      ['1.0.0', 'inconnue', 'available'],
      ['0.0.1', '', 'available'],
    ];
    for (const [published, running, want] of cases) {
      expect(compareVersions(published, running), `${published} / ${running}`).toBe(want);
    }
  });

  it('reads only dotted numbers as versions', () => {
    const cases: Array<[string, number[] | null]> = [
      ['1.0.0', [1, 0, 0]],
      ['1.10.0', [1, 10, 0]],
      ['7', [7]],
      ['inconnue', null],
      ['v2', null],
      ['', null],
      ['1..0', null],
      ['1.0.', null],
      [' 1.0', null],
      ['1.0-beta', null],
    ];
    for (const [text, want] of cases) expect(parseVersion(text), text).toEqual(want);
  });
});

describe('manifest reading', () => {
  it('takes the version of a well-formed manifest and refuses anything else', () => {
    const cases: Array<[string, ReturnType<typeof readManifest>]> = [
      ['{"version":"1.2.3"}', { kind: 'version', version: '1.2.3' }],
      ['{"version":"1.2.3","notes":"x","url":"https://exemple.fr"}', { kind: 'version', version: '1.2.3' }],
      ['{"version":"v2"}', { kind: 'error', reason: INVALID_MANIFEST }],
      ['{"version":""}', { kind: 'error', reason: INVALID_MANIFEST }],
      ['{"version":2}', { kind: 'error', reason: INVALID_MANIFEST }],
      ['{}', { kind: 'error', reason: INVALID_MANIFEST }],
      ['["1.2.3"]', { kind: 'error', reason: INVALID_MANIFEST }],
      ['null', { kind: 'error', reason: INVALID_MANIFEST }],
      ['<html>maintenance</html>', { kind: 'error', reason: INVALID_MANIFEST }],
      ['', { kind: 'error', reason: INVALID_MANIFEST }],
    ];
    for (const [body, want] of cases) expect(readManifest(body), body).toEqual(want);
  });

  it('fetches the https manifest and names why a fetch failed', async () => {
    expect(UPDATE_MANIFEST_URL.startsWith('https://')).toBe(true);
    expect(UPDATE_MANIFEST_URL.endsWith('/latest.json')).toBe(true);
    const asked: string[] = [];
    const answer = (status: number, body: string): typeof fetch =>
      (async (url: string | URL | Request) => {
        asked.push(String(url));
        return new Response(body, { status });
      }) as typeof fetch;
    expect(await fetchManifest(answer(200, '{"version":"3.1.0"}'))).toEqual({ kind: 'version', version: '3.1.0' });
    expect(asked).toEqual([UPDATE_MANIFEST_URL]);
    expect(await fetchManifest(answer(500, '{"version":"3.1.0"}'))).toEqual({ kind: 'error', reason: 'HTTP 500' });
    expect(await fetchManifest(answer(404, ''))).toEqual({ kind: 'error', reason: 'HTTP 404' });
    expect(await fetchManifest(answer(200, 'pas du JSON'))).toEqual({ kind: 'error', reason: INVALID_MANIFEST });

    const refused = (async () => {
      throw new TypeError('Failed to fetch');
    }) as typeof fetch;
    expect(await fetchManifest(refused)).toEqual({ kind: 'error', reason: UNREACHABLE });

    const never = ((_url: string, init?: RequestInit) =>
      new Promise((_resolve, reject) => {
        init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      })) as unknown as typeof fetch;
    expect(await fetchManifest(never, UPDATE_MANIFEST_URL, 20)).toEqual({ kind: 'error', reason: TIMED_OUT });
  });

  it('shows each recorded status with its badge', () => {
    expect(statusLook('up_to_date').text).toBe('À jour');
    expect(statusLook('available').text).toBe('Mise à jour disponible');
    expect(statusLook('error').text).toBe('Vérification impossible');
    expect(statusLook('constructor')).toEqual({ text: 'constructor', tone: 'bg-gray-100 text-gray-700' });
    expect(statusLook('skipped')).toEqual({ text: 'skipped', tone: 'bg-gray-100 text-gray-700' });
  });
});
