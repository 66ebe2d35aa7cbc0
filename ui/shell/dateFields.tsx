// The one date field and the one month field of every page: a text box read the French way
// ("05/03/2026", "mars 2026") and a calendar button. The engine's own date and month boxes show
// today's date while empty in WebKitGTK and speak the desktop's language; this one shows what
// is stored, and an empty value empty.
import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import { createPortal } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  MONTH_NAMES,
  MONTH_SHORT_NAMES,
  WEEKDAY_INITIALS,
  calendarWeeks,
  dayText,
  monthText,
  readDayText,
  readMonthText,
  shiftMonth,
  unreadDateMessage,
  unreadMonthMessage,
} from './dateText';
import { Field } from './fields';
import { dayKey, monthKey } from './format';
import { useUnreadMark } from './formCheck';

type Kind = 'day' | 'month';

const KINDS = {
  day: {
    read: readDayText,
    show: dayText,
    placeholder: 'jj/mm/aaaa',
    unread: unreadDateMessage,
    choose: 'Choisir une date',
  },
  month: {
    read: readMonthText,
    show: monthText,
    placeholder: 'mm/aaaa',
    unread: unreadMonthMessage,
    choose: 'Choisir un mois',
  },
} as const;

interface CalendarTextFieldProps {
  kind: Kind;
  label: string;
  /** The stored form ("2026-03-05", "2026-03"), "" for none. */
  value: string;
  onChange: (value: string) => void;
  name?: string;
  placeholder?: string;
}

/**
 * A caption over a text box that keeps the text as typed, hands over the stored form of every
 * text that reads ("" once emptied), and writes a read text back in its shown form when the box
 * is left. While its text reads as no day (or month) it keeps the value it had, is marked
 * invalid, and the form around it refuses to send.
 */
function CalendarTextField({ kind, label, value, onChange, name, placeholder }: CalendarTextFieldProps) {
  const look = KINDS[kind];
  const [text, setText] = useState(() => look.show(value));
  // biome-ignore lint/correctness/useExhaustiveDependencies: only an outside change of the value replaces the text.
  useEffect(() => {
    if (look.read(text) !== value) setText(look.show(value));
  }, [value]);
  const read = look.read(text);
  useUnreadMark(read !== null, look.unread(label));
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLDivElement>(null);

  const take = (key: string) => {
    setText(look.show(key));
    onChange(key);
    setOpen(false);
  };

  // The button stands outside the caption's label, so that the box is named by its caption alone.
  return (
    <div class="relative" ref={anchor} data-calendar-field={label}>
      <Field label={label}>
        <input
          class="input pr-10 tabular-nums"
          type="text"
          inputMode={kind === 'day' ? 'numeric' : 'text'}
          autoComplete="off"
          name={name}
          value={text}
          placeholder={placeholder ?? look.placeholder}
          aria-invalid={read === null ? 'true' : undefined}
          onInput={(event) => {
            const typed = event.currentTarget.value;
            setText(typed);
            const next = look.read(typed);
            if (next !== null) onChange(next);
          }}
          onBlur={() => {
            if (read) setText(look.show(read));
          }}
          onKeyDown={(event) => {
            if (event.key === 'ArrowDown' && event.altKey) {
              event.preventDefault();
              setOpen(true);
            }
          }}
        />
      </Field>
      {/* Its name leaves out the caption, so that a look-up of the field by its caption finds the box alone. */}
      <button
        type="button"
        class="absolute right-0 bottom-0 flex h-[38px] w-9 items-center justify-center rounded-r-lg text-gray-500 hover:text-blue-600"
        aria-label="Ouvrir le calendrier"
        title={look.choose}
        aria-expanded={open}
        onClick={() => setOpen((shown) => !shown)}
      >
        <CalendarDays size={16} aria-hidden />
      </button>
      {open && anchor.current ? (
        <Popover
          anchor={anchor.current}
          label={`${label} : ${look.choose.toLowerCase()}`}
          onClose={() => setOpen(false)}
        >
          {kind === 'day' ? (
            <DayPicker value={read || value} onPick={take} onClear={() => take('')} />
          ) : (
            <MonthPicker value={read || value} onPick={take} />
          )}
        </Popover>
      ) : null}
    </div>
  );
}

export interface DateFieldProps {
  label: string;
  /** The day as stored ("2026-03-05"), or null for none. */
  value: string | null;
  onChange: (value: string | null) => void;
  name?: string;
}

/** A day typed "jj/mm/aaaa" (or "jjmmaaaa", "jj/mm/aa", ISO) or chosen in the calendar; null once emptied. */
export function DateField({ value, onChange, ...rest }: DateFieldProps) {
  return (
    <CalendarTextField kind="day" {...rest} value={value ?? ''} onChange={(key) => onChange(key === '' ? null : key)} />
  );
}

export interface MonthFieldProps {
  label: string;
  /** The month as stored ("2026-03"), "" for none. */
  value: string;
  onChange: (value: string) => void;
  name?: string;
}

/** A month typed "mars 2026" or "03/2026" (or ISO) or chosen in the calendar; "" once emptied. */
export function MonthField(props: MonthFieldProps) {
  return <CalendarTextField kind="month" {...props} />;
}

/** A panel under (or, without room, over) the box, closed by Escape, a click elsewhere or a scroll. */
function Popover({
  anchor,
  label,
  onClose,
  children,
}: {
  anchor: HTMLElement;
  label: string;
  onClose: () => void;
  children: ComponentChildren;
}) {
  const panel = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);

  useLayoutEffect(() => {
    const box = anchor.getBoundingClientRect();
    const height = panel.current?.offsetHeight ?? 0;
    const width = panel.current?.offsetWidth ?? 0;
    const below = box.bottom + 4;
    const top = below + height > window.innerHeight && box.top - 4 - height >= 0 ? box.top - 4 - height : below;
    setPlace({ top, left: Math.max(4, Math.min(box.left, window.innerWidth - width - 4)) });
    // The chosen (or today's) cell takes the keyboard.
    panel.current?.querySelector<HTMLElement>('[data-current=true]')?.focus();
  }, [anchor]);

  useEffect(() => {
    const outside = (event: Event) => {
      const target = event.target as Node;
      if (!panel.current?.contains(target) && !anchor.contains(target)) onClose();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      onClose();
      anchor.querySelector('input')?.focus();
    };
    const scrolled = (event: Event) => {
      if (!panel.current?.contains(event.target as Node)) onClose();
    };
    document.addEventListener('mousedown', outside);
    document.addEventListener('keydown', key);
    document.addEventListener('scroll', scrolled, true);
    window.addEventListener('resize', onClose);
    return () => {
      document.removeEventListener('mousedown', outside);
      document.removeEventListener('keydown', key);
      document.removeEventListener('scroll', scrolled, true);
      window.removeEventListener('resize', onClose);
    };
  }, [anchor, onClose]);

  return createPortal(
    <div
      ref={panel}
      role="dialog"
      aria-label={label}
      data-testid="calendar"
      class="fixed z-[60] w-72 rounded-lg border border-gray-200 bg-white p-3 shadow-lg"
      style={
        place ? { top: `${place.top}px`, left: `${place.left}px` } : { visibility: 'hidden', top: '0px', left: '0px' }
      }
    >
      {children}
    </div>,
    document.body,
  );
}

function PickerHead({
  title,
  previous,
  next,
  onPrevious,
  onNext,
}: {
  title: string;
  previous: string;
  next: string;
  onPrevious: () => void;
  onNext: () => void;
}) {
  const arrow = 'rounded p-1 text-gray-600 hover:bg-gray-100';
  return (
    <div class="mb-2 flex items-center justify-between">
      <button type="button" class={arrow} aria-label={previous} title={previous} onClick={onPrevious}>
        <ChevronLeft size={16} aria-hidden />
      </button>
      <span class="text-sm font-semibold text-gray-800" data-testid="calendar-title">
        {title}
      </span>
      <button type="button" class={arrow} aria-label={next} title={next} onClick={onNext}>
        <ChevronRight size={16} aria-hidden />
      </button>
    </div>
  );
}

const cellLook = (chosen: boolean, today: boolean) =>
  `w-full rounded py-1 text-sm tabular-nums ${chosen ? 'bg-blue-600 font-semibold text-white' : today ? 'font-semibold text-blue-700 ring-1 ring-blue-300 hover:bg-blue-50' : 'text-gray-800 hover:bg-gray-100'}`;

/** The days of one month, the chosen one marked, with the months before and after a click away. */
function DayPicker({ value, onPick, onClear }: { value: string; onPick: (key: string) => void; onClear: () => void }) {
  const today = dayKey(new Date());
  const start = (value || today).split('-').map(Number);
  const [shown, setShown] = useState({ year: start[0], month: start[1] });
  const current = value || today;
  const key = (day: number) => `${shown.year}-${String(shown.month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
  const move = (by: number) => setShown((s) => shiftMonth(s.year, s.month, by));
  return (
    <div>
      <PickerHead
        title={`${MONTH_NAMES[shown.month - 1]} ${shown.year}`}
        previous="Mois précédent"
        next="Mois suivant"
        onPrevious={() => move(-1)}
        onNext={() => move(1)}
      />
      <table class="w-full table-fixed text-center">
        <thead>
          <tr>
            {WEEKDAY_INITIALS.map((d) => (
              <th key={d} class="pb-1 text-xs font-medium text-gray-500">
                {d}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {calendarWeeks(shown.year, shown.month).map((week, row) => (
            <tr key={row}>
              {week.map((day, column) => (
                <td key={column} class="p-0.5">
                  {day === null ? null : (
                    <button
                      type="button"
                      class={cellLook(key(day) === value, key(day) === today)}
                      data-day={key(day)}
                      data-current={key(day) === current ? 'true' : undefined}
                      aria-label={`${day} ${MONTH_NAMES[shown.month - 1]} ${shown.year}`}
                      aria-pressed={key(day) === value}
                      onClick={() => onPick(key(day))}
                    >
                      {day}
                    </button>
                  )}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      <div class="mt-2 flex justify-between border-t border-gray-100 pt-2">
        <button type="button" class="btn-secondary btn-sm" onClick={() => onPick(today)}>
          Aujourd'hui
        </button>
        <button type="button" class="btn-secondary btn-sm" onClick={onClear}>
          Effacer
        </button>
      </div>
    </div>
  );
}

/** The twelve months of one year, the chosen one marked. */
function MonthPicker({ value, onPick }: { value: string; onPick: (key: string) => void }) {
  const thisMonth = monthKey(new Date());
  const [year, setYear] = useState(() => Number((value || thisMonth).slice(0, 4)));
  const current = value || thisMonth;
  const key = (month: number) => `${year}-${String(month).padStart(2, '0')}`;
  return (
    <div>
      <PickerHead
        title={String(year)}
        previous="Année précédente"
        next="Année suivante"
        onPrevious={() => setYear(year - 1)}
        onNext={() => setYear(year + 1)}
      />
      <div class="grid grid-cols-3 gap-1">
        {MONTH_SHORT_NAMES.map((name, index) => {
          const month = key(index + 1);
          return (
            <button
              key={month}
              type="button"
              class={cellLook(month === value, month === thisMonth)}
              data-month={month}
              data-current={month === current ? 'true' : undefined}
              aria-label={`${MONTH_NAMES[index]} ${year}`}
              aria-pressed={month === value}
              onClick={() => onPick(month)}
            >
              {name}
            </button>
          );
        })}
      </div>
    </div>
  );
}
