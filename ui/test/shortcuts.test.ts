import { describe, expect, it } from 'vitest';
import { shortcutString, SHORTCUTS } from '../shell/shortcuts';

const press = (
  key: string,
  mods: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; altKey: boolean }> = {},
) => shortcutString({ key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods });

describe('shortcut strings', () => {
  it.each([
    ['Ctrl+K', press('k', { ctrlKey: true }), 'cmd+k'],
    ['Meta+K', press('k', { metaKey: true }), 'cmd+k'],
    ['Ctrl+K with Caps Lock', press('K', { ctrlKey: true }), 'cmd+k'],
    ['Ctrl+Shift+K', press('K', { ctrlKey: true, shiftKey: true }), 'cmd+shift+k'],
    ['all modifiers in order', press('x', { altKey: true, shiftKey: true, metaKey: true }), 'cmd+shift+alt+x'],
    ['a named key', press('ArrowDown'), 'arrowdown'],
    ['a plain letter', press('k'), 'k'],
  ])('%s', (_name, built, expected) => {
    expect(built).toBe(expected);
  });

  it('opens the palette only on the exact search combination', () => {
    expect(SHORTCUTS.SEARCH).toBe('cmd+k');
    expect(press('K', { ctrlKey: true, shiftKey: true })).not.toBe(SHORTCUTS.SEARCH);
  });
});
