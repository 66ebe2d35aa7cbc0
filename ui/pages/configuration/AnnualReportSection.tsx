import { useState } from 'preact/hooks';
import { exportAnnualReportCsv, exportAnnualReportExcel, exportAnnualReportPdf } from '../../api';
import { Field } from '../../shell/fields';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import {
  ANNUAL_REPORT_FORMATS,
  exportedMessage,
  exportFolder,
  yearOfField,
  type AnnualReportFormat,
} from './annualReportModel';
import { FolderField } from './FolderField';
import type { ConfigSectionProps } from './sectionProps';

const exporters: Record<AnnualReportFormat, (year: number, folder: string | null) => Promise<string>> = {
  CSV: exportAnnualReportCsv,
  PDF: exportAnnualReportPdf,
  Excel: exportAnnualReportExcel,
};

/**
 * The year's rent figures written as a new CSV, PDF or Excel file. The folder
 * is the page's report folder, which the save-all also stores as the default.
 */
export function AnnualReportSection({ fields, update }: ConfigSectionProps) {
  const notify = useNotification();
  const fail = useFailureNotice();
  // The box keeps what is typed; an emptied box means the current year.
  const [yearText, setYearText] = useState(() => String(new Date().getFullYear()));
  const [lastExport, setLastExport] = useState('');

  const exportAs = async (format: AnnualReportFormat) => {
    try {
      const path = await exporters[format](yearOfField(yearText), exportFolder(fields.reportFolder));
      setLastExport(path);
      notify.success(exportedMessage(format));
    } catch (e) {
      fail(e);
    }
  };

  return (
    <div class="space-y-3">
      <p class="text-sm text-gray-600">Exporte un relevé annuel des flux locatifs aux formats CSV, PDF et Excel.</p>
      <div class="grid grid-cols-1 gap-4 md:grid-cols-[12rem_1fr]">
        <Field label="Année">
          <input
            class="input"
            type="number"
            min={2000}
            max={2100}
            name="annualReportYear"
            value={yearText}
            onInput={(event) => setYearText(event.currentTarget.value)}
          />
        </Field>
        <FolderField
          label="Dossier d'export (optionnel)"
          name="reportFolder"
          placeholder={'Ex: D:\\\\Exports'}
          value={fields.reportFolder}
          onChange={(path) => update({ reportFolder: path })}
          onChosen={(path) => update({ reportFolder: path })}
        />
      </div>
      <div class="flex flex-wrap items-center gap-2">
        {ANNUAL_REPORT_FORMATS.map((format) => (
          <button
            key={format}
            type="button"
            class={format === 'CSV' ? 'btn-primary' : 'btn-secondary'}
            onClick={() => void exportAs(format)}
          >
            Exporter {format}
          </button>
        ))}
        {lastExport ? (
          <span class="text-xs text-gray-500" data-testid="last-annual-report">
            Dernier export : {lastExport}
          </span>
        ) : null}
      </div>
    </div>
  );
}
