import type { Bailleur } from '../../api';
import { FieldGrid, TextField } from '../../shell/fields';
import type { ConfigSectionProps } from './sectionProps';

const FIELDS: { key: keyof Omit<Bailleur, 'id'>; label: string }[] = [
  { key: 'nom', label: 'Nom' },
  { key: 'societe', label: 'Société' },
  { key: 'adresse', label: 'Adresse' },
  { key: 'codepostal', label: 'Code postal' },
  { key: 'ville', label: 'Ville' },
  { key: 'siret', label: 'SIRET' },
  { key: 'email', label: 'Email' },
  { key: 'telephone', label: 'Téléphone' },
  { key: 'signature_path', label: 'Signature (path image)' },
];

/** The landlord identity printed on receipts; saved by the page's save-all. */
export function LandlordSection({ fields, update }: ConfigSectionProps) {
  return (
    <FieldGrid>
      {FIELDS.map(({ key, label }) => (
        <TextField
          key={key}
          name={`bailleur.${key}`}
          label={label}
          value={fields.bailleur[key]}
          onChange={(value) => update({ bailleur: { ...fields.bailleur, [key]: value } })}
        />
      ))}
    </FieldGrid>
  );
}
