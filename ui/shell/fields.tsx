import type { ComponentChildren } from 'preact';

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
    <label class="block">
      <span class="label">{label}</span>
      <input
        class="input"
        type={type}
        name={name}
        value={value}
        placeholder={placeholder}
        autoComplete={autoComplete}
        onInput={(event) => onChange(event.currentTarget.value)}
      />
    </label>
  );
}

export interface NumberFieldProps {
  label: string;
  value: number;
  onChange: (value: number) => void;
  min?: number;
  max?: number;
  name?: string;
}

/** The typed text read as a decimal integer; an empty box reads as 0. */
export function parseIntegerInput(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? 0 : value;
}

export function NumberField({ label, value, onChange, min, max, name }: NumberFieldProps) {
  return (
    <label class="block">
      <span class="label">{label}</span>
      <input
        class="input"
        type="number"
        name={name}
        min={min}
        max={max}
        value={value}
        onInput={(event) => onChange(parseIntegerInput(event.currentTarget.value))}
      />
    </label>
  );
}

/** Two columns from 768 px, one below. */
export function FieldGrid({ children }: { children: ComponentChildren }) {
  return <div class="grid grid-cols-1 gap-3 md:grid-cols-2">{children}</div>;
}
