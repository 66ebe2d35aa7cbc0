import { selectFolder } from '../../api';
import { Field } from '../../shell/fields';
import { useFailureNotice } from '../../shell/notifications';

interface FolderFieldProps {
  label: string;
  name: string;
  placeholder: string;
  value: string;
  /** A typed path, or "" for "Par défaut". */
  onChange: (path: string) => void;
  /** A folder picked in the dialog; a closed dialog picks none. */
  onChosen: (path: string) => void;
}

/** A folder path box with "Choisir…" (the folder dialog) and "Par défaut" (clears it). */
export function FolderField({ label, name, placeholder, value, onChange, onChosen }: FolderFieldProps) {
  const fail = useFailureNotice();

  const choose = async () => {
    try {
      const path = await selectFolder();
      if (path !== null) onChosen(path);
    } catch (e) {
      fail(e);
    }
  };

  return (
    <Field label={label}>
      <div class="flex flex-wrap gap-2">
        <input
          class="input min-w-0 flex-1"
          name={name}
          placeholder={placeholder}
          value={value}
          onInput={(event) => onChange(event.currentTarget.value)}
        />
        <button type="button" class="btn-secondary" onClick={() => void choose()}>
          Choisir…
        </button>
        <button type="button" class="btn-secondary" onClick={() => onChange('')}>
          Par défaut
        </button>
      </div>
    </Field>
  );
}
