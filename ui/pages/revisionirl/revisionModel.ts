import type { BailOption, RentRevisionPreview } from '../../api';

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
