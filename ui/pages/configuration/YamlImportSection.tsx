import { useState } from 'preact/hooks';
import { importYamlLocataire } from '../../api';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { openUrl } from '../../shell/opener';

const YAML_REFERENCE = 'https://yaml.org/spec/1.2.2/';

/** A tenant file of the earlier program, pasted and imported with its months. */
export function YamlImportSection() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [text, setText] = useState('');

  const importText = async () => {
    if (text.trim() === '') {
      notify.error('Colle un YAML locataire');
      return;
    }
    try {
      // Sent as typed: blanks may be part of the document.
      const result = await importYamlLocataire(text);
      notify.success(result.message);
      setText('');
    } catch (e) {
      fail(e);
    }
  };

  return (
    <div class="space-y-3">
      <p class="text-sm text-gray-600">Colle le contenu d'un fichier locataire YAML pour l'importer.</p>
      <textarea
        class="input min-h-56 font-mono text-xs"
        name="yamlContent"
        placeholder="CAF_FIXE: 260..."
        spellcheck={false}
        value={text}
        onInput={(event) => setText(event.currentTarget.value)}
      />
      <div class="flex flex-wrap gap-2">
        <button type="button" class="btn-success" onClick={() => void importText()}>
          Importer YAML
        </button>
        <button type="button" class="btn-secondary" onClick={() => setText('')}>
          Vider
        </button>
        <button type="button" class="btn-secondary" onClick={() => void openUrl(YAML_REFERENCE).catch(() => undefined)}>
          Aide YAML
        </button>
      </div>
    </div>
  );
}
