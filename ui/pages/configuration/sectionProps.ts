import type { ConfigurationFields } from './configModel';

/** What the configuration page gives each of its cards. */
export interface ConfigSectionProps {
  fields: ConfigurationFields;
  update: (patch: Partial<ConfigurationFields>) => void;
  /** The page's save-all, behind every "Enregistrer configuration" button. */
  saveAll: () => void;
  /** False until the settings were loaded: saving then would blank them. */
  canSave: boolean;
}
