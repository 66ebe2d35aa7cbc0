import { useState } from 'preact/hooks';
import { listCalendarEvents, upsertCalendarEvent } from '../../api';
import { DateField } from '../../shell/dateFields';
import { AmountForm, Field } from '../../shell/fields';
import { dayKey } from '../../shell/format';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { useLoaded } from '../../shell/useLoaded';
import {
  EVENT_TYPES,
  FILTERS,
  type CalendarFilter,
  type PillTone,
  chipLabel,
  datedEvents,
  dueDateCell,
  keeps,
  sourceLabel,
  statusPill,
  typeLabel,
} from './calendarModel';
import { PageFrame } from '../../shell/PageFrame';

const PAGE_DAYS_AHEAD = 120;
const readEvents = () => listCalendarEvents(PAGE_DAYS_AHEAD);

const pillLook: Record<PillTone, string> = {
  grey: 'bg-gray-100 text-gray-700',
  red: 'bg-red-100 text-red-800',
  orange: 'bg-orange-100 text-orange-800',
  amber: 'bg-amber-100 text-amber-800',
  green: 'bg-green-100 text-green-800',
};

/** Stored deadlines and the due dates derived from arrears and documents, with the days left. */
export function CalendarPage() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [filter, setFilter] = useState<CalendarFilter>('all');

  const [eventType, setEventType] = useState('manual');
  const [title, setTitle] = useState('');
  const [dueDate, setDueDate] = useState(() => dayKey(new Date()));

  const [events, load] = useLoaded(readEvents, []);

  const add = async () => {
    if (!title.trim()) {
      notify.error('Titre obligatoire.');
      return;
    }
    try {
      await upsertCalendarEvent(eventType, title, dueDate);
    } catch (e) {
      fail(e);
      return;
    }
    setTitle('');
    await load();
    notify.success('Échéance ajoutée.');
  };

  const dated = datedEvents(events, new Date());
  const shown = dated.filter((e) => keeps(filter, e));

  return (
    <PageFrame layout="columns-3">
      <section class="card xl:col-span-2" data-testid="calendar-list">
        <div class="mb-4 flex flex-wrap items-center gap-2">
          <span class="text-sm text-gray-600">Filtres:</span>
          {FILTERS.map((chip) => (
            <button
              key={chip.id}
              type="button"
              aria-pressed={filter === chip.id}
              class={`rounded-full border px-3 py-1 text-xs font-medium ${
                filter === chip.id ? chip.active : 'border-gray-300 bg-white text-gray-600'
              }`}
              onClick={() => setFilter(chip.id)}
            >
              {chipLabel(chip.id, events.length)}
            </button>
          ))}
          <span
            class="ml-auto text-sm text-gray-600"
            data-testid="calendar-count"
          >{`${shown.length} résultat(s)`}</span>
        </div>
        <div class="overflow-x-auto">
          <table class="w-full text-sm">
            <thead>
              <tr class="border-b text-left text-gray-600">
                <th class="py-2 pr-3">Échéance</th>
                <th class="py-2 pr-3">Statut</th>
                <th class="py-2 pr-3">Type</th>
                <th class="py-2 pr-3">Titre</th>
                <th class="py-2">Source</th>
              </tr>
            </thead>
            <tbody>
              {shown.length === 0 ? (
                <tr>
                  <td colSpan={5} class="py-6 text-center text-gray-500">
                    Aucune échéance
                  </td>
                </tr>
              ) : (
                shown.map((event) => {
                  const pill = statusPill(event.days);
                  return (
                    <tr key={`${event.source}-${event.id}`} class="border-b last:border-0">
                      <td class="py-2 pr-3 tabular-nums">{dueDateCell(event)}</td>
                      <td class="py-2 pr-3">
                        <span class={`rounded-full px-2 py-0.5 text-xs font-medium ${pillLook[pill.tone]}`}>
                          {pill.text}
                        </span>
                      </td>
                      <td class="py-2 pr-3">{typeLabel(event.event_type)}</td>
                      <td class="py-2 pr-3">{event.title}</td>
                      <td class="py-2">{sourceLabel(event.source)}</td>
                    </tr>
                  );
                })
              )}
            </tbody>
          </table>
        </div>
      </section>

      <section class="card" data-testid="calendar-form">
        <h2 class="mb-4 text-lg font-semibold text-gray-800">Nouvelle échéance</h2>
        <AmountForm class="space-y-3" onSubmit={() => void add()}>
          <Field label="Type">
            <select
              class="input"
              name="eventType"
              value={eventType}
              onChange={(e) => setEventType(e.currentTarget.value)}
            >
              {EVENT_TYPES.map((t) => (
                <option key={t.value} value={t.value}>
                  {t.label}
                </option>
              ))}
            </select>
          </Field>
          <Field label="Titre">
            <input
              class="input"
              type="text"
              name="title"
              value={title}
              onInput={(e) => setTitle(e.currentTarget.value)}
            />
          </Field>
          <DateField label="Date" name="dueDate" value={dueDate || null} onChange={(day) => setDueDate(day ?? '')} />
          <button type="submit" class="btn-primary">
            Ajouter
          </button>
        </AmountForm>
      </section>
    </PageFrame>
  );
}
