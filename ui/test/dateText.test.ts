import { describe, expect, it } from 'vitest';
import { calendarWeeks, dayText, monthText, readDayText, readMonthText, shiftMonth } from '../shell/dateText';

describe('a typed day', () => {
  it.each([
    ['05/03/2026', '2026-03-05'],
    ['05032026', '2026-03-05'],
    [' 5/3/2026 ', '2026-03-05'],
    ['05/03/26', '2026-03-05'],
    ['050326', '2026-03-05'],
    ['05.03.2026', '2026-03-05'],
    ['05-03-2026', '2026-03-05'],
    ['2026-03-05', '2026-03-05'],
    ['29/02/2024', '2024-02-29'],
    ['31/12/99', '1999-12-31'],
    ['01/01/69', '2069-01-01'],
    ['', ''],
    ['   ', ''],
  ])('%j is %j', (text, want) => {
    expect(readDayText(text)).toBe(want);
  });

  it.each([
    ['29/02/2025', 'no 29 February that year'],
    ['31/04/2026', 'April has 30 days'],
    ['00/03/2026', 'no day 0'],
    ['05/13/2026', 'no month 13'],
    ['03/05/0203', 'a year typed short of a digit'],
    ['12/2026', 'a month, not a day'],
    ['0503202', 'seven digits'],
    ['05/03/2026 10:00', 'a time after it'],
    ['demain', 'words'],
    ['2026-3-5x', 'letters after it'],
  ])('%j names no day (%s)', (text) => {
    expect(readDayText(text)).toBeNull();
  });

  it('is shown day first, and a stored time is left out', () => {
    expect(dayText('2026-03-05')).toBe('05/03/2026');
    expect(dayText('2026-03-05 14:07:09')).toBe('05/03/2026');
    expect(dayText(null)).toBe('');
    expect(dayText('')).toBe('');
    expect(dayText('bientôt')).toBe('bientôt');
  });

  it('reads back every day it shows', () => {
    for (let day = new Date(Date.UTC(2023, 0, 1)); day.getUTCFullYear() < 2025; day.setUTCDate(day.getUTCDate() + 1)) {
      const key = day.toISOString().slice(0, 10);
      expect(readDayText(dayText(key))).toBe(key);
    }
  });
});

describe('a typed month', () => {
  it.each([
    ['mars 2026', '2026-03'],
    ['Mars 2026', '2026-03'],
    ['mars 26', '2026-03'],
    ['févr. 2026', '2026-02'],
    ['fevrier 2026', '2026-02'],
    ['août 2025', '2025-08'],
    ['aout 2025', '2025-08'],
    ['juil 2025', '2025-07'],
    ['juin 2025', '2025-06'],
    ['déc 2025', '2025-12'],
    ['03/2026', '2026-03'],
    ['3/2026', '2026-03'],
    ['03/26', '2026-03'],
    ['032026', '2026-03'],
    ['2026-03', '2026-03'],
    ['', ''],
  ])('%j is %j', (text, want) => {
    expect(readMonthText(text)).toBe(want);
  });

  it.each([
    ['ju 2025', 'juin or juillet'],
    ['ma 2026', 'mars or mai'],
    ['march 2026', 'not French'],
    ['13/2026', 'no month 13'],
    ['00/2026', 'no month 0'],
    ['mars', 'no year'],
    ['05/03/2026', 'a day, not a month'],
  ])('%j names no month (%s)', (text) => {
    expect(readMonthText(text)).toBeNull();
  });

  it('is shown by its French name and reads back', () => {
    expect(monthText('2026-03')).toBe('mars 2026');
    expect(monthText('2025-08')).toBe('août 2025');
    expect(monthText('')).toBe('');
    for (let month = 1; month <= 12; month++) {
      const key = `2026-${String(month).padStart(2, '0')}`;
      expect(readMonthText(monthText(key))).toBe(key);
    }
  });
});

describe('the calendar of a month', () => {
  it('starts its weeks on Monday and fills them whole', () => {
    // 1 March 2026 is a Sunday.
    const weeks = calendarWeeks(2026, 3);
    expect(weeks[0]).toEqual([null, null, null, null, null, null, 1]);
    expect(weeks.at(-1)).toEqual([30, 31, null, null, null, null, null]);
    expect(weeks.flat().filter((d) => d !== null)).toHaveLength(31);
    // February 2027 starts on a Monday and fills exactly four weeks.
    expect(calendarWeeks(2027, 2)).toHaveLength(4);
  });

  it('moves over the year end', () => {
    expect(shiftMonth(2026, 1, -1)).toEqual({ year: 2025, month: 12 });
    expect(shiftMonth(2025, 12, 1)).toEqual({ year: 2026, month: 1 });
    expect(shiftMonth(2026, 5, -17)).toEqual({ year: 2024, month: 12 });
  });
});
