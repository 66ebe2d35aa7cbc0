// The state of a list-and-detail page (a list at the left, the chosen row or its form at the
// right), apart from the commands that fill it: `useListDetail` runs those and feeds this reducer,
// with the answers of the latest load only (an overtaken one never reaches it).

/** What the detail card shows: nothing chosen, the chosen row, or the creation or edit form. */
export type DetailMode = 'empty' | 'view' | 'create' | 'edit';

export interface ListRow {
  id: number;
}

export interface ListDetailState<Row extends ListRow> {
  rows: Row[];
  selected: Row | null;
  mode: DetailMode;
  loading: boolean;
  /** Increased each time a row is chosen or a creation starts: what belongs to one showing (a tab) starts afresh. */
  entry: number;
  /** A row another page asked for, kept until rows arrive. */
  focus: number | null;
}

export type ListDetailAction<Row extends ListRow> =
  | { type: 'loadStarted' }
  /** The rows of the latest load. */
  | { type: 'loaded'; rows: Row[] }
  | { type: 'loadFailed' }
  | { type: 'select'; row: Row }
  | { type: 'create' }
  | { type: 'edit' }
  /**
   * The form closes, after a cancel or a save: a creation shows nothing, an edit the row again.
   * With `form`, only a form of that kind closes (a save that ends after another form opened leaves it).
   */
  | { type: 'closeForm'; form?: 'create' | 'edit' }
  | { type: 'removed'; id: number }
  /** Another page asks for a row; with `fresh`, it is looked for only in the rows of the next load. */
  | { type: 'focus'; id: number; fresh?: boolean };

export function initialListDetail<Row extends ListRow>(): ListDetailState<Row> {
  return { rows: [], selected: null, mode: 'empty', loading: true, entry: 0, focus: null };
}

/** The row with that id when the list holds it and no load is running; else the next rows decide. */
export function listedRow<Row extends ListRow>(state: ListDetailState<Row>, id: number): Row | undefined {
  return state.loading ? undefined : state.rows.find((r) => r.id === id);
}

function choose<Row extends ListRow>(state: ListDetailState<Row>, row: Row): ListDetailState<Row> {
  return { ...state, selected: row, mode: 'view', entry: state.entry + 1 };
}

export function listDetailReducer<Row extends ListRow>(
  state: ListDetailState<Row>,
  action: ListDetailAction<Row>,
): ListDetailState<Row> {
  switch (action.type) {
    case 'loadStarted':
      return { ...state, loading: true };
    case 'loaded': {
      const { rows } = action;
      // The chosen row is replaced by its fresh copy; one the new list lacks stays as it was.
      const selected = state.selected ? (rows.find((r) => r.id === state.selected!.id) ?? state.selected) : null;
      const next = { ...state, rows, selected, loading: false, focus: null };
      const wanted = state.focus === null ? undefined : rows.find((r) => r.id === state.focus);
      return wanted ? choose(next, wanted) : next;
    }
    case 'loadFailed':
      return { ...state, loading: false, focus: null };
    case 'select':
      return choose(state, action.row);
    case 'create':
      return { ...state, selected: null, mode: 'create', entry: state.entry + 1 };
    case 'edit':
      return state.selected ? { ...state, mode: 'edit' } : state;
    case 'closeForm':
      if (action.form !== undefined && action.form !== state.mode) return state;
      if (state.mode === 'create') return { ...state, mode: 'empty' };
      if (state.mode === 'edit') return { ...state, mode: 'view' };
      return state;
    case 'removed': {
      const rows = state.rows.filter((r) => r.id !== action.id);
      if (state.selected?.id !== action.id) return { ...state, rows };
      // A creation has no chosen row, so only a view or an edit of the removed row ends here.
      return { ...state, rows, selected: null, mode: 'empty' };
    }
    case 'focus': {
      const known = action.fresh ? undefined : listedRow(state, action.id);
      return known ? { ...choose(state, known), focus: null } : { ...state, focus: action.id };
    }
  }
}
