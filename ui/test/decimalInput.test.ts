import { describe, expect, it } from 'vitest';
import {
  amountText,
  countText,
  parseDecimalInput,
  plainNumber,
  readDecimalInput,
  unreadAmountMessage,
} from '../shell/numberText';

describe('parseDecimalInput', () => {
  it.each([
    // With a comma: points and blanks group thousands.
    ['1.200,50', 1200.5],
    ['1 200,50', 1200.5],
    ['1\u00a0200,50', 1200.5],
    ['1\u202f234\u202f567,89', 1234567.89],
    ['1 234,5', 1234.5],
    ['1200,50', 1200.5],
    ['-1.200,5', -1200.5],
    [',5', 0.5],
    ['12,', 12],
    ['1,2,3', 1.23],
    // Without a comma: a point is the decimal mark, blanks go.
    ['1200.5', 1200.5],
    ['1 200.5', 1200.5],
    ['1.200', 1.2],
    ['1.2.3', 1.2],
    ['12 €', 12],
    ['€12', 12],
    ['-42', -42],
    ['-.5', -0.5],
    ['5-3', 5],
    // Nothing readable is 0, never NaN or -0.
    ['', 0],
    ['   ', 0],
    ['abc', 0],
    ['-', 0],
    ['.', 0],
    ['--5', 0],
    ['-0', 0],
  ])('reads %j as %d', (typed, value) => {
    expect(parseDecimalInput(typed)).toBe(value);
  });

  it('shows a stored number plainly, 0 when it is not finite', () => {
    expect(plainNumber(1200.5)).toBe('1200.5');
    expect(plainNumber(0)).toBe('0');
    expect(plainNumber(Number.NaN)).toBe('0');
    expect(plainNumber(Number.POSITIVE_INFINITY)).toBe('0');
  });
});

describe('readDecimalInput', () => {
  it.each([
    ['430,50', 430.5],
    ['1 200,50', 1200.5],
    ['1\u00a0200,50', 1200.5],
    ['1.200,50', 1200.5],
    ['12,5', 12.5],
    ['1200.5', 1200.5],
    ['12 €', 12],
    ['12€', 12],
    ['+5', 5],
    ['-0', 0],
    ['1\u202f234,5', 1234.5],
    // A blank box is 0, as the form shows it first.
    ['', 0],
    ['  ', 0],
  ])('reads %j as %d', (typed, value) => {
    expect(readDecimalInput(typed)).toBe(value);
  });

  it.each(['abc', '-', '.', ',', '€', '--5', '12abc', '1O0', '€12', '12 € 50', '9'.repeat(400)])(
    'finds no number in %j',
    (typed) => {
      expect(readDecimalInput(typed)).toBeNull();
    },
  );

  it('names the field whose text is no number', () => {
    expect(unreadAmountMessage('Loyer (€)')).toBe("« Loyer (€) » n'est pas un nombre.");
  });
});

describe('the text an amount box opens on', () => {
  it('writes a stored value as it is typed, and reads back as that value', () => {
    const cases: Array<[stored: number, text: string, readBack: number]> = [
      [430.5, '430,50', 430.5],
      [1200, '1 200,00', 1200],
      [0.1 + 0.2, '0,30', 0.3],
      [-1234567.8, '-1 234 567,80', -1234567.8],
      [999, '999,00', 999],
      [1000000000, '1 000 000 000,00', 1000000000],
      [0.05, '0,05', 0.05],
      // A surface or an index with more decimals keeps them, so that an untouched form stores what it read.
      [45.125, '45,125', 45.125],
      [143.4567, '143,4567', 143.4567],
    ];
    for (const [stored, text, readBack] of cases) {
      expect(amountText(stored), String(stored)).toBe(text);
      expect(parseDecimalInput(text), text).toBe(readBack);
      expect(readDecimalInput(text), text).toBe(readBack);
    }
  });

  it('leaves the box empty for zero, nothing, or what rounds to zero', () => {
    for (const stored of [0, -0, null, undefined, Number.NaN, Number.POSITIVE_INFINITY, 1e-9, -4e-7]) {
      expect(amountText(stored), String(stored)).toBe('');
    }
  });

  it('writes a count of months without added decimals', () => {
    const cases: Array<[number | null, string]> = [
      [3, '3'],
      [12, '12'],
      [1.5, '1,5'],
      [0, ''],
      [null, ''],
    ];
    for (const [stored, text] of cases) {
      expect(countText(stored), String(stored)).toBe(text);
      if (text !== '') expect(readDecimalInput(text)).toBe(stored);
    }
  });
});
