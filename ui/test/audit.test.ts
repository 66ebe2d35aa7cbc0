import { describe, expect, it } from 'vitest';
import { actionBadge, countText, designation, pageCount, typeLabel } from '../pages/audit/auditModel';
import { formatDate, formatDateTime, formatEuro, formatPercent } from '../shell/format';

describe('audit journal display', () => {
  it.each([
    ['2024-03-05 14:07:09', '05/03/2024 14:07'],
    ['2024-03-05', '05/03/2024'],
    ['', '—'],
    [' 2024-03-05', ' 2024-03-05'],
  ])('shows the timestamp %j as %j', (stored, shown) => {
    expect(formatDateTime(stored)).toBe(shown);
  });

  it.each([
    ['VALIDEE', 'VALIDEE', 'bg-amber-100 text-amber-700'],
    ['AUTH_FAIL', 'Échec auth', 'bg-amber-100 text-amber-700'],
    ['AUTH_SUCCESS', 'Auth réussie', 'bg-emerald-100 text-emerald-700'],
    ['SOFT_DELETE', 'SOFT_DELETE', 'bg-gray-100 text-gray-600'],
    ['toString', 'toString', 'bg-gray-100 text-gray-600'],
  ])('badges the action %s', (code, label, colour) => {
    expect(actionBadge(code)).toEqual({ label, colour });
  });

  it('names the types of the filter and shows the others as stored', () => {
    expect(typeLabel('smtp_config')).toBe('Config SMTP');
    expect(typeLabel('lot')).toBe('lot');
    expect(designation({ entity_type: 'security', entity_label: 'app_unlock' })).toBe('Déverrouillage application');
    expect(designation({ entity_type: 'lot', entity_label: '' })).toBe('—');
  });

  it.each([
    [0, '0 entrées', 0],
    [1, '1 entrée', 1],
    [50, '50 entrées', 1],
    [51, '51 entrées', 2],
  ])('counts %i entries', (total, text, pages) => {
    expect(countText(total)).toBe(text);
    expect(pageCount(total)).toBe(pages);
  });
});

describe('shared formats', () => {
  it('formats money, dates and rates the French way', () => {
    expect(formatEuro(1234.5).replace(/\s/g, ' ')).toBe('1 234,50 €');
    expect(formatEuro(null)).toBe('—');
    expect(formatDate('2025-03-01 10:20:00')).toBe('01/03/2025');
    expect(formatDate('mars')).toBe('mars');
    expect(formatPercent(12.345)).toBe('12,3 %');
  });
});
