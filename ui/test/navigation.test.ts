import { describe, expect, it } from 'vitest';
import {
  applyLink,
  applyNavigation,
  clearFocus,
  initialNavigation,
  linkToLot,
  linkToTenant,
  withPage,
} from '../shell/navigation';

describe('navigation state', () => {
  const focused = { ...initialNavigation, focusTravauxId: 4, focusArtisanId: 5, focusLotId: 6, focusLocataireId: 7 };

  it('replaces all six focus ids with a request', () => {
    expect(applyNavigation(focused, { page: 'lots', focusLotId: 7 })).toEqual({
      ...initialNavigation,
      page: 'lots',
      focusLotId: 7,
    });
  });

  it('keeps the focus ids when only the page changes', () => {
    expect(withPage(focused, 'charges')).toEqual({ ...focused, page: 'charges' });
    expect(withPage(focused, 'dashboard')).toBe(focused);
  });

  it('moves between tenant and lot touching only those two ids', () => {
    expect(applyLink(focused, linkToLot(12))).toEqual({
      ...focused,
      page: 'lots',
      focusLotId: 12,
      focusLocataireId: null,
    });
    expect(applyLink(focused, linkToTenant(3))).toEqual({
      ...focused,
      page: 'locataires',
      focusLotId: null,
      focusLocataireId: 3,
    });
  });

  it('clears one focus id once its page handled it', () => {
    expect(clearFocus(focused, 'focusTravauxId')).toEqual({ ...focused, focusTravauxId: null });
  });
});
