// The bank page's places as its tests look for them. `page` is read on each call:
// the tests open their page in `beforeAll`.
import type { Page } from 'playwright-core';

export function bankPage(page: () => Page) {
  return {
    alert(title: string, text?: string) {
      const found = page()
        .getByRole('alert')
        .filter({ has: page().getByRole('heading', { name: title, exact: true }) });
      return text ? found.filter({ hasText: text }) : found;
    },
    importCard: () => page().getByTestId('bank-import'),
    operations: () => page().getByTestId('bank-transactions'),
  };
}

/** A text with its non-breaking and narrow spaces read as plain spaces. */
export const spaces = (text: string | null) => (text ?? '').replace(/\s/g, ' ');
