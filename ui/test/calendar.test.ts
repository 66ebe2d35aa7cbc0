import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CalendarEvent } from '../api';
import {
  chipLabel,
  datedEvents,
  dayCount,
  dueDateCell,
  keeps,
  sourceLabel,
  statusPill,
  typeLabel,
  type CalendarFilter,
} from '../pages/calendrier/calendarModel';

const event = (id: number, due_date: string, event_type = 'manual', source = 'manual'): CalendarEvent => ({
  id,
  event_type,
  title: `E${id}`,
  due_date,
  status: 'pending',
  source,
});

describe('calendar day counts', () => {
  const savedTz = process.env.TZ;
  beforeEach(() => {
    // Paris, with the spring change on 2025-03-30.
    process.env.TZ = 'Europe/Paris';
  });
  afterEach(() => {
    process.env.TZ = savedTz;
    vi.useRealTimers();
  });

  it('counts whole days across a daylight-saving change, late in the local evening', () => {
    const now = new Date(2025, 2, 28, 23, 30);
    expect(dayCount('2025-03-28', now)).toBe(0);
    expect(dayCount('2025-03-29', now)).toBe(1);
    expect(dayCount('2025-04-04', now)).toBe(7);
    expect(dayCount('2025-04-05', now)).toBe(8);
    expect(dayCount('2025-03-25', now)).toBe(-3);
    expect(dayCount('2025-10-27', now)).toBe(213);
    expect(dayCount('', now)).toBeNull();
    expect(dayCount('2025-02-30', now)).toBeNull();
    expect(dayCount('bientôt', now)).toBeNull();
    expect(dayCount('2025-3-29', now)).toBeNull();
  });

  it('pills by day count', () => {
    const cases: [number | null, string, string][] = [
      [0, "Aujourd'hui", 'orange'],
      [1, 'Sous 1 j', 'amber'],
      [7, 'Sous 7 j', 'amber'],
      [8, '8 j restants', 'green'],
      [-3, 'Expiré (3 j)', 'red'],
      [null, 'Date invalide', 'grey'],
    ];
    for (const [days, text, tone] of cases) expect(statusPill(days)).toEqual({ text, tone });
  });

  it('sorts by days with undated ones last and filters with counts', () => {
    const now = new Date(2025, 2, 28, 10, 0);
    const events = [
      event(1, ''),
      event(2, '2025-04-05'),
      event(3, 'pas une date', 'document_contrat', 'contract_document'),
      event(4, '2025-03-25', 'document_travaux', 'work_documents'),
      event(5, '2025-03-28', 'impaye', 'arrears'),
      event(6, '2025-04-04'),
      event(7, '2025-04-27'),
      event(8, '2025-04-04', 'document_contrat', 'contract_document'),
    ];
    const dated = datedEvents(events, now);
    expect(dated.map((e) => e.id)).toEqual([4, 5, 6, 8, 2, 7, 1, 3]);
    const kept = (f: CalendarFilter) => dated.filter((e) => keeps(f, e)).map((e) => e.id);
    expect(kept('all')).toHaveLength(8);
    expect(kept('expired')).toEqual([4]);
    expect(kept('week')).toEqual([5, 6, 8]);
    expect(kept('month')).toEqual([5, 6, 8, 2, 7]);
    expect(kept('documents')).toEqual([4, 8, 3]);
    expect(chipLabel('all', 8)).toBe('Tous (8)');
    expect(chipLabel('week', 8)).toBe('7 jours');
    expect(dueDateCell(dated[0])).toBe('25/03/2025');
    expect(dueDateCell(dated[6])).toBe('');
    expect(dueDateCell(dated[7])).toBe('pas une date');
  });

  it('labels types and sources, unknown codes as they are', () => {
    expect(typeLabel('impaye')).toBe('Impayé');
    expect(typeLabel('document_contrat')).toBe('Document contractuel');
    expect(typeLabel('demo_rappel')).toBe('demo_rappel');
    expect(typeLabel('toString')).toBe('toString');
    expect(sourceLabel('work_documents')).toBe('Docs travaux');
    expect(sourceLabel('manual')).toBe('Saisie manuelle');
    expect(sourceLabel('demo_seed')).toBe('demo_seed');
  });
});
