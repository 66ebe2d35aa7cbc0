import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { JSX } from 'preact';
import { Logo } from './Logo';
import {
  compactGroupOrFirst,
  filterGroups,
  groupOfPage,
  isGroupOpen,
  menuKeyTarget,
  onlyOpen,
  readSidebarState,
  sidebarGroups,
  toggleGroup,
  writeSidebarState,
  type KeyValueStore,
  type SidebarState,
} from './sidebarModel';

function browserStorage(): KeyValueStore | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** Arrow keys, Home and End move the focus among the marked items of the list. */
function onMenuKeyDown(event: JSX.TargetedKeyboardEvent<HTMLElement>) {
  const items = Array.from(event.currentTarget.querySelectorAll<HTMLElement>('[data-menu-item="true"]'));
  const target = menuKeyTarget(event.key, items.indexOf(document.activeElement as HTMLElement), items.length);
  if (target === null) return;
  event.preventDefault();
  items[target].focus();
}

export interface SidebarProps {
  current: string;
  onChange: (page: string) => void;
}

export function Sidebar({ current, onChange }: SidebarProps) {
  const currentGroup = groupOfPage(current);
  const [state, setState] = useState<SidebarState>(() => {
    const stored = readSidebarState(browserStorage());
    return currentGroup ? { ...stored, openGroups: onlyOpen(currentGroup), compactGroup: currentGroup } : stored;
  });
  const [filter, setFilter] = useState('');

  // Moving to a page of another group opens that group alone.
  const shownGroup = useRef(currentGroup);
  useEffect(() => {
    if (!currentGroup || currentGroup === shownGroup.current) return;
    shownGroup.current = currentGroup;
    setState((s) => ({ ...s, openGroups: onlyOpen(currentGroup), compactGroup: currentGroup }));
  }, [currentGroup]);

  useEffect(() => writeSidebarState(browserStorage(), state), [state]);

  const groups = useMemo(() => filterGroups(sidebarGroups, filter), [filter]);
  const setCompact = (compact: boolean) => setState((s) => ({ ...s, compact }));

  if (state.compact) {
    const group = compactGroupOrFirst(state.compactGroup);
    return (
      <aside
        class="flex h-full w-24 shrink-0 flex-col border-r border-gray-200 bg-white transition-[width] duration-200"
        data-testid="sidebar"
        data-compact="true"
      >
        <div class="flex justify-center border-b border-gray-100 p-5">
          <Logo size="sm" compact />
        </div>
        <div class="flex flex-1 flex-col items-center gap-2 overflow-x-hidden overflow-y-auto p-3">
          <button
            type="button"
            title="Agrandir"
            aria-label="Agrandir"
            class="rounded-lg p-2 text-lg hover:bg-gray-100"
            onClick={() => setCompact(false)}
          >
            ↔️
          </button>
          {sidebarGroups.map((g) => (
            <button
              key={g.id}
              type="button"
              title={g.label}
              aria-label={g.label}
              class={`rounded-lg p-2 text-xl ${g.id === group.id ? 'bg-blue-100 text-blue-700' : 'text-gray-600 hover:bg-gray-100'}`}
              onClick={() => setState((s) => ({ ...s, compactGroup: g.id }))}
            >
              {g.icon}
            </button>
          ))}
          <div class="my-1 h-px w-full bg-gray-200" />
          <div
            class="text-center text-[10px] font-semibold tracking-wider text-gray-400 uppercase"
            title={group.label}
            data-testid="compact-group-label"
          >
            {group.shortLabel}
          </div>
          {/* biome-ignore lint/a11y/noStaticElementInteractions: the arrow keys move between the buttons inside. */}
          <div
            class="flex w-full flex-col items-center gap-1 rounded-lg border border-gray-200 bg-gray-50/60 p-1"
            onKeyDown={onMenuKeyDown}
          >
            {group.items.map((item) => (
              <button
                key={item.id}
                type="button"
                data-menu-item="true"
                aria-label={item.label}
                title={item.label}
                aria-current={item.id === current ? 'page' : undefined}
                class={`w-full rounded-lg p-2 text-xl ${item.id === current ? 'bg-blue-50 text-blue-700' : 'text-gray-600 hover:bg-gray-100'}`}
                onClick={() => onChange(item.id)}
              >
                {item.icon}
              </button>
            ))}
          </div>
        </div>
      </aside>
    );
  }

  return (
    <aside
      class="flex h-full w-72 shrink-0 flex-col border-r border-gray-200 bg-white transition-[width] duration-200"
      data-testid="sidebar"
      data-compact="false"
    >
      <div class="border-b border-gray-100 p-5">
        <Logo size="lg" />
        <p class="mt-1 text-xs text-gray-400">Gestion locative</p>
      </div>
      <div class="border-b border-gray-100 p-3">
        <input
          type="search"
          value={filter}
          placeholder="Rechercher..."
          aria-label="Rechercher une page"
          class="w-full rounded-lg border border-gray-300 px-3 py-2 text-sm focus:border-transparent focus:ring-2 focus:ring-blue-500 focus:outline-none"
          onInput={(event) => setFilter(event.currentTarget.value)}
        />
        <button
          type="button"
          class="mt-2 w-full rounded-lg py-1 text-xs text-gray-500 hover:bg-gray-50 hover:text-gray-700"
          onClick={() => setCompact(true)}
        >
          ⟨ Mode compact
        </button>
      </div>
      <nav class="flex-1 space-y-4 overflow-y-auto p-3" onKeyDown={onMenuKeyDown}>
        {groups.length === 0 ? (
          <p class="py-6 text-center text-sm text-gray-400">Aucun résultat</p>
        ) : (
          groups.map((group) => {
            const open = isGroupOpen(state.openGroups, group.id, filter);
            const holdsCurrent = group.id === currentGroup;
            return (
              <section
                key={group.id}
                data-group={group.id}
                data-open={open ? 'true' : 'false'}
                class="overflow-hidden rounded-xl border border-gray-200 bg-linear-to-b from-gray-50 to-white"
              >
                <button
                  type="button"
                  aria-expanded={open}
                  class={`flex w-full items-center justify-between px-4 py-3 text-xs font-bold tracking-wider uppercase ${
                    holdsCurrent ? 'bg-blue-50/80 text-blue-700' : 'text-gray-600 hover:text-gray-800'
                  }`}
                  onClick={() => setState((s) => ({ ...s, openGroups: toggleGroup(s.openGroups, group.id) }))}
                >
                  <span class="flex items-center gap-2">
                    <span aria-hidden="true">{group.icon}</span>
                    {group.label}
                  </span>
                  <span aria-hidden="true" class={`transition-transform duration-200 ${open ? 'rotate-90' : ''}`}>
                    ▸
                  </span>
                </button>
                <div
                  class={`grid transition-all duration-200 ease-out ${open ? 'grid-rows-[1fr] opacity-100' : 'grid-rows-[0fr] opacity-0'}`}
                  aria-hidden={open ? undefined : 'true'}
                >
                  <div class="overflow-hidden">
                    <div class="space-y-1 border-t border-gray-100 p-2">
                      {group.items.map((item) => (
                        <button
                          key={item.id}
                          type="button"
                          data-menu-item={open ? 'true' : 'false'}
                          tabIndex={open ? 0 : -1}
                          aria-label={item.label}
                          aria-current={item.id === current ? 'page' : undefined}
                          class={`flex w-full items-center gap-2 rounded-lg px-3 py-2.5 text-left text-sm font-medium ${
                            item.id === current
                              ? 'bg-blue-100 text-blue-700'
                              : 'text-gray-700 hover:bg-gray-100 hover:text-gray-900'
                          }`}
                          onClick={() => onChange(item.id)}
                        >
                          <span aria-hidden="true">{item.icon}</span>
                          <span class="truncate">{item.label}</span>
                        </button>
                      ))}
                    </div>
                  </div>
                </div>
              </section>
            );
          })
        )}
      </nav>
    </aside>
  );
}
