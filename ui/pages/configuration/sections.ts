import type { ComponentType } from 'preact';
import { AnnualReportSection } from './AnnualReportSection';
import type { ConfigSectionProps } from './sectionProps';
import { YamlImportSection } from './YamlImportSection';

/**
 * The cards that other features add to the configuration page, in their
 * places (3: annual statement export, 6: tenant import from YAML). A card
 * that is not registered leaves its place out.
 */
export const configurationSections: {
  annualReport?: ComponentType<ConfigSectionProps>;
  yamlImport?: ComponentType<ConfigSectionProps>;
} = {
  annualReport: AnnualReportSection,
  yamlImport: YamlImportSection,
};
