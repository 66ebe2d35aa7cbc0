// The annual statement card's reading of its fields, apart from the drawing.
import { trimmedOrNull } from './configModel';

export type AnnualReportFormat = 'CSV' | 'PDF' | 'Excel';

export const ANNUAL_REPORT_FORMATS: readonly AnnualReportFormat[] = ['CSV', 'PDF', 'Excel'];

/** The year box's text read as a decimal integer; an empty box (or no number) is the current year. */
export function yearOfField(text: string, now: Date = new Date()): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? now.getFullYear() : value;
}

/** The folder sent with an export: trimmed, null for the `reports` folder of the documents folder. */
export const exportFolder = (text: string): string | null => trimmedOrNull(text);

export const exportedMessage = (format: AnnualReportFormat) => `Relevé annuel exporté (${format})`;
