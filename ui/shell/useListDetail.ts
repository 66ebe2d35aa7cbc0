import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'preact/hooks';
import {
  initialListDetail,
  listDetailReducer,
  listedRow,
  type DetailMode,
  type ListDetailAction,
  type ListDetailState,
  type ListRow,
} from './listDetail';
import { notifyFailure, useNotification, type FailureNotice, type Notifier } from './notifications';
import { useLatest } from './useLatest';

/** A success notice: one sentence as the title, or a title and a detail. */
export type SuccessNotice = string | { title: string; message: string };

export interface ListDetailTexts {
  created: SuccessNotice;
  updated: SuccessNotice;
  deleted: SuccessNotice;
  /** The question of the web view's confirmation before a delete. */
  confirmDelete: string;
}

export interface ListDetailOptions<Row extends ListRow> {
  /** The page's rows; `focusId` is the row another page asked for when the load is for it, else null. */
  fetchRows: (focusId: number | null) => Promise<Row[]>;
  texts: ListDetailTexts;
  failure?: FailureNotice;
  /** A row asked for by another page, and the call that tells the frame the request is answered. */
  focusId: number | null;
  onFocusHandled: () => void;
  /** A focus request loads the list anew even when the list holds the row. */
  focusAlwaysLoads?: boolean;
  /** Given the rows of a focus load once they are in. */
  onFocusLoaded?: (rows: Row[], focusId: number) => void;
}

export interface ListDetail<Row extends ListRow> {
  rows: Row[];
  selected: Row | null;
  mode: DetailMode;
  loading: boolean;
  /** Changes each time a row is chosen or a creation starts (see `useEntryState`). */
  entry: number;
  select: (row: Row) => void;
  startCreate: () => void;
  startEdit: () => void;
  cancel: () => void;
  /** Loads the list (with `fetch`, else the page's `fetchRows`); the rows once shown, null when failed or overtaken. */
  reload: (fetch?: () => Promise<Row[]>) => Promise<Row[] | null>;
  /** Runs a creation; on success notifies, closes the form, reloads and chooses the row whose id `run` answered. */
  create: (run: () => Promise<number | null>) => Promise<boolean>;
  /** Runs an update; on success notifies, reloads and shows the fresh row. */
  update: (run: () => Promise<unknown>) => Promise<boolean>;
  /** Asks the confirmation, runs the delete; on success notifies, lets go of the row and reloads. */
  remove: (row: Row, run: () => Promise<unknown>) => Promise<boolean>;
  /** Reports a failed command in the page's way. */
  fail: (reason: unknown) => void;
}

function showSuccess(notify: Notifier, notice: SuccessNotice): void {
  if (typeof notice === 'string') notify.success(notice);
  else notify.success(notice.title, notice.message);
}

/**
 * The list-and-detail machine of a page: selection, mode, loads where the latest call wins,
 * create/update/delete with their notifications, and focus requests from other pages. The
 * page keeps its form, its filters and what it loads for the chosen row.
 */
export function useListDetail<Row extends ListRow>(options: ListDetailOptions<Row>): ListDetail<Row> {
  const notify = useNotification();
  const [state, dispatch] = useReducer<ListDetailState<Row>, ListDetailAction<Row>, null>(
    listDetailReducer,
    null,
    initialListDetail,
  );
  // Commands end after later renders: they read the state and options of the latest one.
  const latest = useRef({ state, options });
  latest.current = { state, options };
  // Only the latest load's answer reaches the state.
  const loads = useLatest();

  const fail = useCallback(
    (reason: unknown) => void notifyFailure(notify, reason, latest.current.options.failure),
    [notify],
  );

  const load = useCallback(
    async (fetch: () => Promise<Row[]>, focusId: number | null): Promise<Row[] | null> => {
      dispatch({ type: 'loadStarted' });
      const answer = await loads.run(fetch);
      if (answer.kind === 'overtaken') return null;
      if (answer.kind === 'failure') {
        dispatch({ type: 'loadFailed' });
        fail(answer.reason);
        return null;
      }
      const rows = answer.value;
      dispatch({ type: 'loaded', rows });
      if (focusId !== null) latest.current.options.onFocusLoaded?.(rows, focusId);
      return rows;
    },
    [fail, loads],
  );

  const reload = useCallback(
    (fetch?: () => Promise<Row[]>) => load(fetch ?? (() => latest.current.options.fetchRows(null)), null),
    [load],
  );

  // The first load, or the load for a row another page asks for.
  const { focusId } = options;
  const started = useRef(false);
  useEffect(() => {
    const first = !started.current;
    started.current = true;
    if (focusId == null) {
      if (first) void reload();
      return;
    }
    const { state: current, options: now } = latest.current;
    const fresh = now.focusAlwaysLoads === true;
    dispatch({ type: 'focus', id: focusId, fresh });
    if (!fresh && listedRow(current, focusId)) {
      now.onFocusHandled();
      return;
    }
    void load(() => now.fetchRows(focusId), focusId).finally(() => latest.current.options.onFocusHandled());
  }, [focusId, load, reload]);

  const commands = useMemo(
    () => ({
      select: (row: Row) => dispatch({ type: 'select', row }),
      startCreate: () => dispatch({ type: 'create' }),
      startEdit: () => dispatch({ type: 'edit' }),
      cancel: () => dispatch({ type: 'closeForm' }),
      create: async (run: () => Promise<number | null>) => {
        let id: number | null;
        try {
          id = await run();
        } catch (e) {
          fail(e);
          return false;
        }
        showSuccess(notify, latest.current.options.texts.created);
        dispatch({ type: 'closeForm', form: 'create' });
        const rows = await reload();
        const created = id === null ? undefined : rows?.find((r) => r.id === id);
        if (created) dispatch({ type: 'select', row: created });
        return true;
      },
      update: async (run: () => Promise<unknown>) => {
        try {
          await run();
        } catch (e) {
          fail(e);
          return false;
        }
        showSuccess(notify, latest.current.options.texts.updated);
        // The view comes back with the fresh row, not the one from before the update.
        await reload();
        dispatch({ type: 'closeForm', form: 'edit' });
        return true;
      },
      remove: async (row: Row, run: () => Promise<unknown>) => {
        if (!window.confirm(latest.current.options.texts.confirmDelete)) return false;
        try {
          await run();
        } catch (e) {
          fail(e);
          return false;
        }
        showSuccess(notify, latest.current.options.texts.deleted);
        dispatch({ type: 'removed', id: row.id });
        await reload();
        return true;
      },
    }),
    [notify, fail, reload],
  );

  return {
    rows: state.rows,
    selected: state.selected,
    mode: state.mode,
    loading: state.loading,
    entry: state.entry,
    reload,
    fail,
    ...commands,
  };
}

/** A state that goes back to `initial` whenever `entry` changes: a tab that starts afresh for each chosen row. */
export function useEntryState<T>(initial: T, entry: number): [T, (value: T) => void] {
  const [held, setHeld] = useState({ entry, value: initial });
  const value = held.entry === entry ? held.value : initial;
  const set = useCallback((next: T) => setHeld({ entry, value: next }), [entry]);
  return [value, set];
}
