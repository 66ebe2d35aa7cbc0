// The works categories: a work's category on the works page, a contractor's specialities on the contractors page.

export const workCategories = [
  'Chauffage',
  'Climatisation',
  'Électricité',
  'Isolation',
  'Jardinage',
  'Maçonnerie',
  'Menuiserie',
  'Nettoyage',
  'Peinture',
  'Plomberie',
  'Toiture',
  'Divers',
] as const;

/** A contractor's speciality text ("Plomberie,Chauffage") as its trimmed, non-empty pieces. */
export function splitSpecialities(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}
