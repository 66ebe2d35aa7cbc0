// Reaches the frame's navigation state as a page that links to a record would,
// for records that no page of the build links to yet. It finds that state among
// the rendered components' hooks (Preact keeps a root's tree under `__k`, a
// component under `__c`, its hook list under `__H.__`, and a state hook's
// [value, setter] under `__`).
import type { Page } from 'playwright-core';

export interface FrameRequest {
  page: string;
  focusImmeubleId?: number | null;
  focusLotId?: number | null;
  focusLocataireId?: number | null;
  focusTravauxId?: number | null;
  focusArtisanId?: number | null;
  focusGedDocumentId?: number | null;
}

export type FrameState = Record<string, unknown>;

/** Sends the request (when given) and answers the navigation state as it was before. */
async function reachFrame(page: Page, request: FrameRequest | null): Promise<FrameState> {
  const state = await page.evaluate(
    (req: Record<string, unknown> | null) => {
      type Hook = { __?: unknown };
      type VNode = { __k?: (VNode | null)[] | null; __c?: { __H?: { __: Hook[] } } | null };
      const keys = [
        'focusLocataireId',
        'focusLotId',
        'focusTravauxId',
        'focusImmeubleId',
        'focusArtisanId',
        'focusGedDocumentId',
      ];
      const find = (node: VNode | null | undefined): unknown[] | null => {
        if (!node) return null;
        for (const hook of node.__c?.__H?.__ ?? []) {
          const pair = hook.__;
          if (!Array.isArray(pair) || typeof pair[1] !== 'function') continue;
          const value = pair[0] as Record<string, unknown> | null;
          if (value && typeof value === 'object' && 'page' in value && 'focusImmeubleId' in value) return pair;
        }
        for (const child of node.__k ?? []) {
          const found = find(child);
          if (found) return found;
        }
        return null;
      };
      const pair = find((document.getElementById('root') as unknown as { __k?: VNode }).__k);
      if (!pair) return null;
      if (req) {
        const next: Record<string, unknown> = { page: req.page };
        for (const key of keys) next[key] = req[key] ?? null;
        (pair[1] as (value: unknown) => void)(next);
      }
      return pair[0] as Record<string, unknown>;
    },
    request ? { ...request } : null,
  );
  if (!state) throw new Error('the frame navigation state was not found');
  return state;
}

export async function navigateFrame(page: Page, request: FrameRequest): Promise<void> {
  await reachFrame(page, request);
}

export function frameState(page: Page): Promise<FrameState> {
  return reachFrame(page, null);
}
