// The payment methods of a rent month: the code stored, the label shown.

export const PAYMENT_METHODS = [
  { code: 'virement', label: 'Virement' },
  { code: 'cheque', label: 'Chèque' },
  { code: 'prelevement', label: 'Prélèvement' },
  { code: 'especes', label: 'Espèces' },
  { code: 'autre', label: 'Autre' },
] as const;

/** Lower case, no accents, no blanks around: "Prélèvement " and "prelevement" are one method. */
function folded(text: string): string {
  return text.trim().toLowerCase().normalize('NFD').replace(/\p{M}/gu, '');
}

/** A stored method as the rent entry form names it ("prelevement" → "Prélèvement"); another text shows as stored. */
export function paymentMethodLabel(stored: string): string {
  const code = folded(stored);
  return PAYMENT_METHODS.find((m) => m.code === code)?.label ?? stored;
}
