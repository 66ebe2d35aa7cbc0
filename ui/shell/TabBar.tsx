export interface Tab<T extends string> {
  id: T;
  label: string;
}

interface TabBarProps<T extends string> {
  tabs: readonly Tab<T>[];
  current: T;
  onSelect: (id: T) => void;
  /** The strip's spacing and overflow, beside its bottom line. */
  class: string;
  /** Each tab's padding and wrapping, beside its underline. */
  tabClass: string;
  /** Each tab also shows its label as a tooltip. */
  titled?: boolean;
}

/**
 * A row of underlined tabs; the current one is blue. The strip's line is drawn inside it and each
 * underline over that line, so that nothing passes its bottom edge and a strip that scrolls
 * sideways never scrolls up and down.
 */
export function TabBar<T extends string>({
  tabs,
  current,
  onSelect,
  class: stripClass,
  tabClass,
  titled = false,
}: TabBarProps<T>) {
  return (
    <div class={`${stripClass} shadow-[inset_0_-1px_0_var(--color-gray-200)]`} role="tablist">
      {tabs.map((t) => (
        <button
          key={t.id}
          type="button"
          role="tab"
          title={titled ? t.label : undefined}
          aria-selected={t.id === current}
          data-tab={t.id}
          class={`border-b-2 ${tabClass} text-sm font-medium ${
            t.id === current ? 'border-blue-600 text-blue-600' : 'border-transparent text-gray-500 hover:text-gray-700'
          }`}
          onClick={() => onSelect(t.id)}
        >
          {t.label}
        </button>
      ))}
    </div>
  );
}
