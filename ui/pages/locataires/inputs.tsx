import { useEffect, useState } from 'preact/hooks';
import { readAmount, readDecimalText, shownAmount } from './tenantModel';

interface NumericProps {
  label: string;
  value: number;
  onChange: (value: number) => void;
}

/**
 * The typed text stays as typed while it reads as the value, so that "12." or an emptied box
 * can be edited; a value changed from outside replaces it.
 */
function useTypedText(value: number, read: (text: string) => number | null) {
  const [text, setText] = useState(String(value));
  useEffect(() => {
    if (read(text) !== value) setText(String(value));
    // Only an outside change of the value resets the text.
  }, [value]);
  return [text, setText] as const;
}

/** A money input stepping by cents: an emptied box counts as 0, a value not finite shows as 0. */
export function AmountField({ label, value, onChange }: NumericProps) {
  const shown = shownAmount(value);
  const [text, setText] = useTypedText(shown, readAmount);
  return (
    <label class="block">
      <span class="label">{label}</span>
      <input
        class="input"
        type="number"
        step="0.01"
        value={text}
        onInput={(event) => {
          setText(event.currentTarget.value);
          onChange(readAmount(event.currentTarget.value));
        }}
      />
    </label>
  );
}

/** A decimal text box that takes "," for the point; text that is no number leaves the value alone. */
export function DecimalField({ label, value, onChange }: NumericProps) {
  const [text, setText] = useTypedText(value, readDecimalText);
  return (
    <label class="block">
      <span class="label">{label}</span>
      <input
        class="input"
        type="text"
        inputMode="decimal"
        value={text}
        onInput={(event) => {
          const typed = event.currentTarget.value;
          setText(typed);
          const read = readDecimalText(typed);
          if (read !== null) onChange(read);
        }}
      />
    </label>
  );
}

interface OptionalTextProps {
  label: string;
  value: string | null;
  onChange: (value: string | null) => void;
  type?: 'text' | 'date';
}

/** A text or date input whose emptied value is null. */
export function OptionalTextField({ label, value, onChange, type = 'text' }: OptionalTextProps) {
  return (
    <label class="block">
      <span class="label">{label}</span>
      <input
        class="input"
        type={type}
        value={value ?? ''}
        onInput={(event) => onChange(event.currentTarget.value === '' ? null : event.currentTarget.value)}
      />
    </label>
  );
}
