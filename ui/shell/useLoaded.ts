import { useCallback, useEffect, useState } from 'preact/hooks';
import { useFailureNotice } from './notifications';
import { useLatest } from './useLatest';

/**
 * A value read on mounting and again on each `reload`, the latest read winning. A failed read is
 * notified and keeps the last value. `read` must keep its identity between renders (a module-level function).
 */
export function useLoaded<T>(read: () => Promise<T>, initial: T): [T, () => Promise<void>] {
  const fail = useFailureNotice();
  const [value, setValue] = useState<T>(initial);
  const loads = useLatest();

  const reload = useCallback(async () => {
    await loads.apply(read, setValue, fail);
  }, [read, fail, loads]);

  useEffect(() => {
    void reload();
  }, [reload]);

  return [value, reload];
}
