import { describe, expect, it } from 'vitest';
import { exportedMessage, exportFolder, yearOfField } from '../pages/configuration/annualReportModel';

describe('annual statement card', () => {
  const now = new Date(2026, 11, 17);

  it('reads the year box as typed, an emptied box as the current year', () => {
    const cases: [string, number][] = [
      ['2024', 2024],
      ['1999', 1999],
      ['2150', 2150],
      ['0', 0],
      ['-5', -5],
      ['', 2026],
      ['   ', 2026],
    ];
    for (const [text, year] of cases) expect(yearOfField(text, now), text).toBe(year);
  });

  it('sends a blank folder as null and a folder without its surrounding blanks', () => {
    expect(exportFolder('')).toBeNull();
    expect(exportFolder(' \t ')).toBeNull();
    expect(exportFolder('  /home/jeanne/Relevés ')).toBe('/home/jeanne/Relevés');
    expect(exportFolder('relatif/exports')).toBe('relatif/exports');
  });

  it('names the format in its notification', () => {
    expect(exportedMessage('CSV')).toBe('Relevé annuel exporté (CSV)');
    expect(exportedMessage('PDF')).toBe('Relevé annuel exporté (PDF)');
    expect(exportedMessage('Excel')).toBe('Relevé annuel exporté (Excel)');
  });
});
