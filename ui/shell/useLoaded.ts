import { useCallback, useEffect, useState } from 'preact/hooks';
import { useFailureNotice } from './notifications';

/**
 * A value read on mounting and again on each `reload`. A failed read is notified and keeps the last value.
 * `read` must keep its identity between renders (a module-level function).
 */
export function useLoaded<T>(read: () => Promise<T>, initial: T): [T, () => Promise<void>] {
  const fail = useFailureNotice();
  const [value, setValue] = useState<T>(initial);

  const reload = useCallback(async () => {
    try {
      setValue(await read());
    } catch (e) {
      fail(e);
    }
  }, [read, fail]);

  useEffect(() => {
    void reload();
  }, [reload]);

  return [value, reload];
}
