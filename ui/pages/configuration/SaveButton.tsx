import type { ConfigSectionProps } from './sectionProps';

export function SaveButton({ saveAll, canSave }: Pick<ConfigSectionProps, 'saveAll' | 'canSave'>) {
  return (
    <button type="button" class="btn-primary" disabled={!canSave} onClick={saveAll}>
      Enregistrer configuration
    </button>
  );
}
