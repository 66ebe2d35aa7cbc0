import { describe, expect, it } from 'vitest';
import { initialListDetail, listDetailReducer, type ListDetailAction, type ListDetailState } from '../shell/listDetail';

interface Row {
  id: number;
  name: string;
}

const a: Row = { id: 1, name: 'A' };
const b: Row = { id: 2, name: 'B' };
const c: Row = { id: 3, name: 'C' };

type Action = ListDetailAction<Row>;
type State = ListDetailState<Row>;

/** The state after one answered load of `rows`, and the actions given after it (the machine feeds the latest load's answer only). */
const loadedWith = (rows: Row[], ...then: Action[]): Action[] => [
  { type: 'loadStarted' },
  { type: 'loaded', rows },
  ...then,
];

const run = (actions: Action[]): State => actions.reduce(listDetailReducer<Row>, initialListDetail<Row>());

describe('list-and-detail reducer', () => {
  const cases: { name: string; actions: Action[]; want: Partial<State> }[] = [
    {
      name: 'starts empty and loading',
      actions: [],
      want: { rows: [], selected: null, mode: 'empty', loading: true, focus: null },
    },
    {
      name: 'a failed load keeps the previous rows',
      actions: [...loadedWith([a, b]), { type: 'loadStarted' }, { type: 'loadFailed' }],
      want: { rows: [a, b], loading: false },
    },
    {
      name: 'a load replaces the chosen row by its fresh copy, mode kept',
      actions: loadedWith(
        [a, b],
        { type: 'select', row: b },
        { type: 'edit' },
        { type: 'loadStarted' },
        {
          type: 'loaded',
          rows: [a, { id: 2, name: 'B2' }],
        },
      ),
      want: { selected: { id: 2, name: 'B2' }, mode: 'edit' },
    },
    {
      name: 'a load that lacks the chosen row keeps it',
      actions: loadedWith([a, b], { type: 'select', row: b }, { type: 'loadStarted' }, { type: 'loaded', rows: [a] }),
      want: { rows: [a], selected: b, mode: 'view' },
    },
    {
      name: 'deleting the chosen row lets it go and leaves its edit form',
      actions: loadedWith([a, b, c], { type: 'select', row: b }, { type: 'edit' }, { type: 'removed', id: 2 }),
      want: { rows: [a, c], selected: null, mode: 'empty' },
    },
    {
      name: 'deleting another row keeps the chosen one',
      actions: loadedWith([a, b], { type: 'select', row: b }, { type: 'removed', id: 1 }),
      want: { rows: [b], selected: b, mode: 'view' },
    },
    {
      name: 'deleting a row during a creation keeps the form',
      actions: loadedWith([a, b], { type: 'create' }, { type: 'removed', id: 1 }),
      want: { rows: [b], selected: null, mode: 'create' },
    },
    {
      name: 'a focus request for a row not yet loaded waits for the rows',
      actions: [{ type: 'focus', id: 3 }],
      want: { focus: 3, selected: null, mode: 'empty' },
    },
    {
      name: 'the rows that arrive choose the row asked for',
      actions: [{ type: 'focus', id: 3 }, ...loadedWith([a, b, c])],
      want: { focus: null, selected: c, mode: 'view' },
    },
    {
      name: 'rows without the row asked for end the request',
      actions: [
        { type: 'focus', id: 3 },
        ...loadedWith([a, b]),
        { type: 'loadStarted' },
        { type: 'loaded', rows: [c] },
      ],
      want: { focus: null, selected: null, mode: 'empty' },
    },
    {
      name: 'a failed load ends the request',
      actions: [{ type: 'focus', id: 3 }, { type: 'loadStarted' }, { type: 'loadFailed' }],
      want: { focus: null, selected: null },
    },
    {
      name: 'a focus request for a listed row chooses it at once and leaves the form',
      actions: loadedWith([a, b], { type: 'select', row: a }, { type: 'edit' }, { type: 'focus', id: 2 }),
      want: { focus: null, selected: b, mode: 'view' },
    },
    {
      name: 'a focus request for fresh rows waits for them, even for a listed row',
      actions: loadedWith([a, b], { type: 'select', row: a }, { type: 'focus', id: 2, fresh: true }),
      want: { focus: 2, selected: a },
    },
    {
      name: 'a focus request during a load waits for its rows, even for a listed row',
      actions: loadedWith([a, b], { type: 'loadStarted' }, { type: 'focus', id: 2 }),
      want: { focus: 2, selected: null },
    },
    {
      name: 'a creation lets go of the chosen row',
      actions: loadedWith([a], { type: 'select', row: a }, { type: 'create' }),
      want: { selected: null, mode: 'create' },
    },
    {
      name: 'closing a creation shows nothing',
      actions: loadedWith([a], { type: 'create' }, { type: 'closeForm' }),
      want: { selected: null, mode: 'empty' },
    },
    {
      name: 'closing an edit shows the row again',
      actions: loadedWith([a], { type: 'select', row: a }, { type: 'edit' }, { type: 'closeForm' }),
      want: { selected: a, mode: 'view' },
    },
    {
      name: 'the end of an edit save leaves a creation opened meanwhile',
      actions: loadedWith(
        [a],
        { type: 'select', row: a },
        { type: 'edit' },
        { type: 'create' },
        { type: 'closeForm', form: 'edit' },
      ),
      want: { selected: null, mode: 'create' },
    },
    {
      name: 'edit without a chosen row does nothing',
      actions: loadedWith([a], { type: 'edit' }),
      want: { selected: null, mode: 'empty' },
    },
  ];

  it.each(cases)('$name', ({ actions, want }) => {
    expect(run(actions)).toMatchObject(want);
  });

  it('counts each choice and creation as a new showing, not an edit or a reload', () => {
    const entries = (actions: Action[]) => run(actions).entry;
    const base = entries(loadedWith([a, b]));
    expect(entries(loadedWith([a, b], { type: 'select', row: a }))).toBe(base + 1);
    expect(entries(loadedWith([a, b], { type: 'select', row: a }, { type: 'select', row: a }))).toBe(base + 2);
    expect(entries(loadedWith([a, b], { type: 'select', row: a }, { type: 'edit' }, { type: 'closeForm' }))).toBe(
      base + 1,
    );
    expect(entries(loadedWith([a, b], { type: 'create' }))).toBe(base + 1);
    expect(entries([{ type: 'focus', id: 2 }, ...loadedWith([a, b])])).toBe(base + 1);
  });
});
