// The text of a number box and the number it stands for.

/** A number box's text: empty or unreadable text is 0. */
export function readNumberText(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}

/** The typed text read as a decimal integer; an empty box reads as 0. */
export function parseIntegerInput(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? 0 : value;
}

/** A number as a box first shows it: written plainly, 0 when it is not finite. */
export function plainNumber(value: number | null | undefined): string {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '0';
}
