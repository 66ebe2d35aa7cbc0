import type { BailOption, RentRevisionPreview } from '../../api';
import type { LatestLine } from '../../shell/latest';

/** A lease in the "Bail" choice: the tenant, then " - " and the lot when it has a label. */
export function leaseOptionLabel(option: BailOption): string {
  return option.lot_label ? `${option.locataire_nom} - ${option.lot_label}` : option.locataire_nom;
}

/** "650.00 EUR": two decimals with a point. */
export function eurText(value: number): string {
  return `${value.toFixed(2)} EUR`;
}

/** The three lines of the simulation panel. */
export function previewLines(preview: RentRevisionPreview): string[] {
  return [
    `Locataire: ${preview.locataire_nom}`,
    `Loyer actuel: ${eurText(preview.old_rent)}`,
    `Nouveau loyer: ${eurText(preview.new_rent)}`,
  ];
}

export const QUARTERS = [1, 2, 3, 4] as const;

/** The calls of the revision card. */
export interface RevisionCalls {
  previewRentRevision(bailId: number, newIrl: number): Promise<RentRevisionPreview>;
  applyRentRevision(bailId: number, newIrl: number, effectiveDate: string): Promise<unknown>;
}

/**
 * The revision card's simulation on its line of reads. The preview shown answers the latest
 * "Simuler"; one that comes after a later "Simuler", or after the lease or the index was changed
 * while it ran, no longer matches the fields and is dropped. A preview already shown stays when
 * the fields change, and "Appliquer" revises the lease of the preview shown, with its index.
 */
export function revisionSimulation(
  line: LatestLine,
  calls: RevisionCalls,
  show: (preview: RentRevisionPreview) => void,
) {
  let shown: RentRevisionPreview | null = null;
  return {
    /** The lease or the new index changed: a simulation still running answers for nothing. */
    choiceChanged(): void {
      line.drop();
    },
    /** Asks the preview of the lease at the index; answers whether it was shown. */
    simulate(bailId: number, newIrl: number, failed: (reason: unknown) => void): Promise<boolean> {
      return line.apply(
        () => calls.previewRentRevision(bailId, newIrl),
        (preview) => {
          shown = preview;
          show(preview);
        },
        failed,
      );
    },
    /** Applies the preview shown from the given day; false when none is shown. */
    async apply(effectiveDate: string): Promise<boolean> {
      if (!shown) return false;
      await calls.applyRentRevision(shown.bail_id, shown.new_irl, effectiveDate);
      return true;
    },
  };
}
