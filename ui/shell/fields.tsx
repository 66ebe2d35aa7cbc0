import { useEffect, useState } from 'preact/hooks';
import type { ComponentChildren } from 'preact';
import { UnreadFieldsContext, useUnreadMark, type UnreadFields } from './formCheck';
import { useNotification } from './notifications';
import {
  amountText,
  countText,
  parseIntegerInput,
  plainNumber,
  readDecimalInput,
  unreadAmountMessage,
} from './numberText';

export { parseIntegerInput } from './numberText';

/** A caption over the box, select or text area it holds. */
export function Field({ label, children }: { label: string; children: ComponentChildren }) {
  return (
    // biome-ignore lint/a11y/noLabelWithoutControl: the control comes inside, as a child.
    <label class="block">
      <span class="label">{label}</span>
      {children}
    </label>
  );
}

export interface TextFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  type?: string;
  placeholder?: string;
  name?: string;
  autoComplete?: string;
}

/** A caption over a text box that writes every keystroke back. */
export function TextField({ label, value, onChange, type = 'text', placeholder, name, autoComplete }: TextFieldProps) {
  return (
    <Field label={label}>
      <input
        class="input"
        type={type}
        name={name}
        value={value}
        placeholder={placeholder}
        autoComplete={autoComplete}
        onInput={(event) => onChange(event.currentTarget.value)}
      />
    </Field>
  );
}

/** A caption over a text area that writes every keystroke back; `class` adds to its look. */
export function TextAreaField(props: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  name?: string;
  rows?: number;
  class?: string;
}) {
  return (
    <Field label={props.label}>
      <textarea
        class={`input ${props.class ?? ''}`}
        name={props.name}
        rows={props.rows}
        value={props.value}
        onInput={(event) => props.onChange(event.currentTarget.value)}
      />
    </Field>
  );
}

export interface SelectChoice {
  value: string;
  label: string;
}

export interface SelectFieldProps {
  /** The select's id, which its caption points to. */
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  choices: readonly SelectChoice[];
  /** The text of a first choice whose value is empty ("Aucun"); none without it. */
  emptyLabel?: string;
  disabled?: boolean;
  /** What shows under the select, as a hint. */
  children?: ComponentChildren;
}

/** A caption above a select it points to by id, then the choices. */
export function SelectField({ id, label, value, onChange, choices, emptyLabel, disabled, children }: SelectFieldProps) {
  return (
    <div>
      <label class="label" for={id}>
        {label}
      </label>
      <select
        id={id}
        class="input"
        disabled={disabled}
        value={value}
        onChange={(event) => onChange(event.currentTarget.value)}
      >
        {emptyLabel === undefined ? null : <option value="">{emptyLabel}</option>}
        {/* The index keeps apart two choices of the same value, as two columns of one name. */}
        {choices.map((choice, index) => (
          <option key={`${index}-${choice.value}`} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
      {children}
    </div>
  );
}

interface OptionalTextFieldProps {
  label: string;
  value: string | null;
  onChange: (value: string | null) => void;
  name?: string;
}

/** A text box whose emptied value is null. */
export function OptionalTextField({ value, onChange, ...rest }: OptionalTextFieldProps & { type?: string }) {
  return <TextField {...rest} value={value ?? ''} onChange={(text) => onChange(text === '' ? null : text)} />;
}

export interface NumberFieldProps {
  label: string;
  value: number;
  onChange: (value: number) => void;
  min?: number;
  max?: number;
  name?: string;
}

/** A whole number written back at every keystroke. */
export function NumberField({ label, value, onChange, min, max, name }: NumberFieldProps) {
  return (
    <Field label={label}>
      <input
        class="input"
        type="number"
        name={name}
        min={min}
        max={max}
        value={value}
        onInput={(event) => onChange(parseIntegerInput(event.currentTarget.value))}
      />
    </Field>
  );
}

export interface TypedNumberFieldProps {
  label: string;
  value: number;
  onChange: (value: number) => void;
  /** The value a typed text stands for; null leaves the value as it is. */
  read: (text: string) => number | null;
  /** A text box with the decimal keyboard, which takes what a number box would refuse ("1 200,50"). */
  decimal?: boolean;
  step?: string;
  min?: number;
  name?: string;
}

/**
 * A number box that keeps the text as typed while it reads as the value, so that "12.",
 * "1200,50" or an emptied box can be edited; a value changed from outside replaces the text.
 */
export function TypedNumberField({
  label,
  value,
  onChange,
  read,
  decimal = false,
  step,
  min,
  name,
}: TypedNumberFieldProps) {
  const [text, setText] = useState(() => plainNumber(value));
  // biome-ignore lint/correctness/useExhaustiveDependencies: the typed text must not replace itself.
  useEffect(() => {
    if (read(text) !== value) setText(plainNumber(value));
    // Only an outside change of the value replaces the text.
  }, [value]);
  return (
    <Field label={label}>
      <input
        class="input tabular-nums"
        type={decimal ? 'text' : 'number'}
        inputMode={decimal ? 'decimal' : undefined}
        step={step}
        min={min}
        name={name}
        value={text}
        onInput={(event) => {
          const typed = event.currentTarget.value;
          setText(typed);
          const next = read(typed);
          if (next !== null) onChange(next);
        }}
      />
    </Field>
  );
}

export interface AmountInputProps {
  /** The field's caption, which a refused form names. */
  label: string;
  text: string;
  onText: (text: string) => void;
  name?: string;
  placeholder?: string;
}

/**
 * The text box of an amount typed the French way ("1 200,50"), with the decimal keyboard. While
 * its text reads as no number it is marked invalid, and the `AmountForm` around it refuses to send.
 */
export function AmountInput({ label, text, onText, name, placeholder = '0' }: AmountInputProps) {
  const readable = readDecimalInput(text) !== null;
  useUnreadMark(readable, unreadAmountMessage(label));
  return (
    <input
      class="input tabular-nums"
      type="text"
      inputMode="decimal"
      autoComplete="off"
      name={name}
      value={text}
      placeholder={placeholder}
      aria-invalid={readable ? undefined : 'true'}
      onInput={(event) => onText(event.currentTarget.value)}
    />
  );
}

export interface AmountFieldProps {
  label: string;
  value: number;
  onChange: (value: number) => void;
  name?: string;
  /** A count (of months), shown without the two decimals of an amount. */
  count?: boolean;
}

/**
 * A caption over an amount (or any decimal quantity, as a surface) read by `parseDecimalInput`,
 * opening on its value written as a landlord types it ("430,50"). The box keeps the text as typed,
 * so that "1200," or "1 200,50" is never rewritten while typed; a value changed from outside
 * replaces the text. Text that reads as no number leaves the value as it was, and its form
 * refuses to send.
 */
export function AmountField({ label, value, onChange, name, count = false }: AmountFieldProps) {
  const shown = count ? countText : amountText;
  const [text, setText] = useState(() => shown(value));
  // biome-ignore lint/correctness/useExhaustiveDependencies: only an outside change of the value replaces the text.
  useEffect(() => {
    if (readDecimalInput(text) !== value) setText(shown(value));
  }, [value]);
  return (
    <Field label={label}>
      <AmountInput
        label={label}
        name={name}
        text={text}
        onText={(typed) => {
          setText(typed);
          const next = readDecimalInput(typed);
          if (next !== null) onChange(next);
        }}
      />
    </Field>
  );
}

export interface AmountFormProps {
  /** Runs when every amount field of the form reads; the browser's own submission is already stopped. */
  onSubmit: (event: Event) => void;
  class?: string;
  testId?: string;
  children: ComponentChildren;
}

/** A form that refuses to send, with "Validation" and the field's caption, while one of its amount, date or month fields does not read. */
export function AmountForm({ onSubmit, class: formClass, testId, children }: AmountFormProps) {
  const notify = useNotification();
  const [unread] = useState<UnreadFields>(() => new Map());
  return (
    <UnreadFieldsContext.Provider value={unread}>
      <form
        class={formClass}
        data-testid={testId}
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          const message = unread.values().next().value;
          if (message !== undefined) {
            notify.error('Validation', message);
            return;
          }
          onSubmit(event);
        }}
      >
        {children}
      </form>
    </UnreadFieldsContext.Provider>
  );
}

/** Two columns from 768 px, one below. */
export function FieldGrid({ children }: { children: ComponentChildren }) {
  return <div class="grid grid-cols-1 gap-3 md:grid-cols-2">{children}</div>;
}

/** "Enregistrer" submits the form around it; "Annuler" runs `onCancel`. */
export function FormButtons({ onCancel, separated = false }: { onCancel: () => void; separated?: boolean }) {
  return (
    <div class={separated ? 'mt-5 flex gap-2 border-t border-gray-100 pt-4' : 'flex gap-2 pt-2'}>
      <button type="submit" class="btn-primary">
        Enregistrer
      </button>
      <button type="button" class="btn-secondary" onClick={onCancel}>
        Annuler
      </button>
    </div>
  );
}

/** A year filter: its caption at the left, "Toutes" (the empty value) and then the years. */
export function YearSelect(props: { label: string; value: string; years: string[]; onChange: (year: string) => void }) {
  return (
    <label class="flex items-center gap-2 text-sm text-gray-600">
      {props.label}
      <select class="input w-28" value={props.value} onChange={(event) => props.onChange(event.currentTarget.value)}>
        <option value="">Toutes</option>
        {props.years.map((y) => (
          <option key={y} value={y}>
            {y}
          </option>
        ))}
      </select>
    </label>
  );
}

/** A detail card's form: its heading, its fields, then "Enregistrer" and "Annuler" under a line. */
export function CardForm(props: {
  title: string;
  onSave: () => void;
  onCancel: () => void;
  children: ComponentChildren;
}) {
  return (
    <AmountForm onSubmit={props.onSave}>
      <h3 class="mb-4 text-xl font-semibold text-gray-900">{props.title}</h3>
      {props.children}
      <FormButtons separated onCancel={props.onCancel} />
    </AmountForm>
  );
}
