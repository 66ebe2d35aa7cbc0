// What the lots page shows, apart from how it draws it.
import type { Lot, LotForm } from '../../api';
import { EMPTY } from '../../shell/format';
import { readNumberText } from '../../shell/numberText';

export type LotStatusCode = 'vacant' | 'loue' | 'travaux';

export const LOT_STATUSES: { value: LotStatusCode; label: string }[] = [
  { value: 'vacant', label: 'Vacant' },
  { value: 'loue', label: 'Loué' },
  { value: 'travaux', label: 'En travaux' },
];

/**
 * A status text read as the back end reads it (trimmed, lower-cased, empty is
 * vacant, "occupe"/"occupé" are loue), except that an unknown text is vacant.
 */
export function readLotStatus(text: string | null | undefined): LotStatusCode {
  const folded = (text ?? '').trim().toLowerCase().normalize('NFC');
  if (folded === 'loue' || folded === 'occupe' || folded === 'occupé') return 'loue';
  if (folded === 'travaux') return 'travaux';
  return 'vacant';
}

export function lotStatusLabel(text: string | null | undefined): string {
  const code = readLotStatus(text);
  return LOT_STATUSES.find((s) => s.value === code)!.label;
}

export function lotStatusBadge(text: string | null | undefined): string {
  switch (readLotStatus(text)) {
    case 'loue':
      return 'bg-green-100 text-green-700';
    case 'travaux':
      return 'bg-amber-100 text-amber-700';
    default:
      return 'bg-gray-100 text-gray-700';
  }
}

export function newLotForm(immeubleId = 0): LotForm {
  return {
    immeuble_id: immeubleId,
    reference_code: '',
    type_lot: '',
    surface: 0,
    pieces: 0,
    dpe: '',
    loyer_cible: 0,
    charges: 0,
    statut: 'vacant',
    commentaire: '',
  };
}

export function formFromLot(lot: Lot): LotForm {
  return {
    immeuble_id: lot.immeuble_id,
    reference_code: lot.reference_code,
    type_lot: lot.type_lot,
    surface: lot.surface,
    pieces: lot.pieces,
    dpe: lot.dpe,
    loyer_cible: lot.loyer_cible,
    charges: lot.charges,
    statut: readLotStatus(lot.statut),
    commentaire: lot.commentaire,
  };
}

/** Lots whose reference, type, stored status, building name or comment hold the trimmed text, in any case. */
export function filterLots(lots: Lot[], search: string): Lot[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return lots;
  return lots.filter((lot) =>
    [lot.reference_code, lot.type_lot, lot.statut, lot.immeuble_nom, lot.commentaire]
      .join(' ')
      .toLowerCase()
      .includes(needle),
  );
}

/** The rooms box keeps the whole part of what is typed. */
export function readRoomsInput(text: string): number {
  return Math.trunc(readNumberText(text)) || 0;
}

/** 42.5 → "42.5 m²", 40 → "40.0 m²". */
export function formatSurface(value: number): string {
  return Number.isFinite(value) ? `${value.toFixed(1)} m²` : EMPTY;
}
