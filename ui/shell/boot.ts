import { getDashboardStats, isAppPasswordEnabled } from '../api';

/** Fades the boot splash out and removes it once the fade is over. */
export function hideBootSplash(doc: Document = document): void {
  const splash = doc.getElementById('boot-splash');
  if (!splash) return;
  splash.classList.add('is-hidden');
  window.setTimeout(() => splash.remove(), 260);
}

// The first screen's answers, asked as soon as the code runs rather than after
// the first frames: the lock check, and when no password is set the
// dashboard's figures right behind it (commands run in order, so nothing is
// asked of a locked back end).
const firstAnswers = new Map<string, Promise<unknown>>();

/** Asks the lock check and, for an open application, the dashboard's figures. */
export function askFirstAnswers(): void {
  const lock = isAppPasswordEnabled();
  firstAnswers.set('lock', lock);
  lock.then(
    (enabled) => {
      if (enabled) return;
      const stats = getDashboardStats();
      stats.catch(() => {});
      firstAnswers.set('dashboard', stats);
    },
    () => {},
  );
}

/** The answer asked at start-up under `key` the first time, a new call after that. */
export function firstAnswer<T>(key: 'lock' | 'dashboard', ask: () => Promise<T>): Promise<T> {
  const early = firstAnswers.get(key) as Promise<T> | undefined;
  if (!early) return ask();
  firstAnswers.delete(key);
  return early;
}
