import { describe, expect, it } from 'vitest';
import {
  buildNotification,
  makeNotificationId,
  notifyFailure,
  resolveDuration,
  type Notifier,
} from '../shell/notificationModel';

describe('notification durations', () => {
  it.each([
    ['success', undefined, 3000],
    ['warning', undefined, 3000],
    ['info', undefined, 3000],
    ['error', undefined, 5000],
    ['error', null, 5000],
    ['info', 0, 0],
    ['success', -1, -1],
    ['error', 1200, 1200],
  ] as const)('%s with %s lasts %i ms', (type, duration, expected) => {
    expect(resolveDuration(type, duration)).toBe(expected);
  });
});

describe('notification records', () => {
  it('takes the centre id and the resolved duration over the caller fields', () => {
    const built = buildNotification(
      { type: 'error', title: 'Erreur', message: 'x', duration: null },
      'notification-1-0.5',
    );
    expect(built).toEqual({ type: 'error', title: 'Erreur', message: 'x', duration: 5000, id: 'notification-1-0.5' });
  });

  it('builds ids from the time and a random part, distinct within one millisecond', () => {
    expect(makeNotificationId(1700000000000, 0.25)).toBe('notification-1700000000000-0.25');
    const a = makeNotificationId(5);
    const b = makeNotificationId(5);
    expect(a).toMatch(/^notification-5-0(\.\d+)?(e-\d+)?$/);
    expect(a).not.toBe(b);
  });
});

describe('failed command notices', () => {
  const recorder = () => {
    const shown: [string, string | undefined][] = [];
    const notify = { error: (title: string, message?: string) => String(shown.push([title, message])) } as Notifier;
    return { shown, notify };
  };

  it.each([
    ['a rejected text', 'Lot introuvable', 'Lot introuvable'],
    [
      'an error',
      new Error('UNIQUE constraint failed: lot.reference_code'),
      'UNIQUE constraint failed: lot.reference_code',
    ],
    ['anything else', 42, '42'],
  ])('shows %s as it came, under "Erreur" or as the title', (_what, reason, text) => {
    const { shown, notify } = recorder();
    notifyFailure(notify, reason);
    notifyFailure(notify, reason, 'bare');
    expect(shown).toEqual([
      ['Erreur', text],
      [text, undefined],
    ]);
  });
});
