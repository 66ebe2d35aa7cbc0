import { describe, expect, it } from 'vitest';
import { parseDecimalInput, plainNumber, readDecimalInput, unreadAmountMessage } from '../shell/numberText';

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
