import { describe, expect, it } from 'vitest';
import type { BailOption, ContractDocument, GedDocument, Immeuble, Locataire, Lot } from '../api';
import {
  contractDateText,
  defaultTitle,
  entityChoices,
  entityTypeLabel,
  filterRegister,
  keptEntityId,
  relativeExpiryText,
  type EntityLists,
} from '../pages/contrats/contractModel';
import { documentCountText, expiryBadge, gedRowTint, searchGedDocuments } from '../pages/ged/gedModel';

function ged(fields: Partial<GedDocument>): GedDocument {
  return {
    id: 1,
    scope: 'travaux',
    owner_id: 1,
    owner_label: 'Toiture',
    document_type: 'devis',
    original_filename: 'devis.pdf',
    file_path: '/d/work_documents/work_1/x_devis.pdf',
    uploaded_at: '2025-03-01 10:20:00',
    expiration_date: null,
    comment: '',
    is_expired: false,
    expires_soon: false,
    days_until_expiration: null,
    ...fields,
  };
}

describe('documents page', () => {
  const documents = [
    ged({ id: 1, owner_label: 'Plomberie Durand', document_type: 'assurance', original_filename: 'RC pro.pdf' }),
    ged({ id: 2, owner_label: 'Toiture', document_type: 'devis', original_filename: 'mon devis.pdf' }),
    ged({ id: 3, owner_label: 'Façade', document_type: 'facture', original_filename: 'devis-final.pdf' }),
  ];

  it.each([
    ['', [1, 2, 3]],
    ['   ', [1, 2, 3]],
    ['DEVIS', [2, 3]],
    [' devis', [2]],
    ['façade', [3]],
    ['rc pro', [1]],
    ['absent', []],
  ])('search %j shows %j', (search, ids) => {
    expect(searchGedDocuments(documents, search).map((d) => d.id)).toEqual(ids);
  });

  it('counts in French', () => {
    expect([0, 1, 2].map(documentCountText)).toEqual(['0 documents', '1 document', '2 documents']);
  });

  it('badges and tints follow the flags, the highlight first', () => {
    expect(expiryBadge(ged({}))).toBeNull();
    expect(expiryBadge(ged({ expiration_date: '2024-01-01', is_expired: true }))?.label).toBe('Expiré');
    expect(expiryBadge(ged({ expiration_date: '2025-01-01', expires_soon: true }))?.label).toBe('≤ 30 j');
    expect(expiryBadge(ged({ expiration_date: '2030-01-01' }))?.label).toBe('OK');
    expect(expiryBadge(ged({ expiration_date: '01/05/2024' }))?.label).toBe('OK');
    expect(gedRowTint(ged({ is_expired: true }), false)).toContain('red');
    expect(gedRowTint(ged({ expires_soon: true }), false)).toContain('amber');
    expect(gedRowTint(ged({ is_expired: true }), true)).toContain('ring-blue');
    expect(gedRowTint(ged({}), false)).toBe('');
  });
});

describe('contracts page', () => {
  const lists: EntityLists = {
    leases: [
      {
        bail_id: 12,
        locataire_id: 1,
        locataire_nom: 'Jeanne Martin',
        lot_label: 'A1',
        date_debut: '2023-09-01',
        date_fin: null,
      },
      { bail_id: 13, locataire_id: 2, locataire_nom: 'Paul Durand', lot_label: '', date_debut: null, date_fin: null },
      {
        bail_id: 14,
        locataire_id: 3,
        locataire_nom: 'Ana Lopez',
        lot_label: 'B2',
        date_debut: '2022-01-01',
        date_fin: '2024-12-31',
      },
    ] as BailOption[],
    tenants: [
      { id: 5, nom: 'Jeanne Martin', logement: 'A1' } as Locataire,
      { id: 6, nom: 'Paul Durand', logement: '' } as Locataire,
    ],
    lots: [
      { id: 12, immeuble_nom: 'Les Tilleuls', reference_code: 'A1' } as Lot,
      { id: 7, immeuble_nom: 'Le Parc', reference_code: '' } as Lot,
    ],
    buildings: [
      { id: 3, nom: 'Les Tilleuls', adresse: '4 avenue des Tilleuls' } as Immeuble,
      { id: 4, nom: 'Le Parc', adresse: '' } as Immeuble,
    ],
  };

  it('labels each type of entity', () => {
    expect(entityChoices('bail', lists).map((c) => c.label)).toEqual([
      'Jeanne Martin - A1 (2023-09-01)',
      'Paul Durand',
      'Ana Lopez - B2 (2022-01-01 -> 2024-12-31)',
    ]);
    expect(entityChoices('locataire', lists).map((c) => c.label)).toEqual(['Jeanne Martin - A1', 'Paul Durand']);
    expect(entityChoices('lot', lists).map((c) => c.label)).toEqual(['Les Tilleuls - A1', 'Le Parc - Lot #7']);
    expect(entityChoices('immeuble', lists).map((c) => c.label)).toEqual([
      'Les Tilleuls - 4 avenue des Tilleuls',
      'Le Parc',
    ]);
    expect(entityChoices('bail', { ...lists, leases: [] })).toEqual([]);
  });

  it('keeps a chosen id that the new type offers, else takes the first', () => {
    // From lease 12 to the lots: lot 12 exists, so it stays.
    expect(keptEntityId(12, entityChoices('lot', lists))).toBe(12);
    expect(keptEntityId(13, entityChoices('lot', lists))).toBe(12);
    expect(keptEntityId(0, entityChoices('immeuble', lists))).toBe(3);
    expect(keptEntityId(12, [])).toBe(0);
  });

  it('titles a document added without one with the type as typed', () => {
    expect(defaultTitle('contrat', 'bail', 12)).toBe('contrat bail 12');
    expect(defaultTitle(' avenant ', 'lot', 3)).toBe(' avenant  lot 3');
  });

  it('filters the register by type and search text', () => {
    const register = [
      { id: 3, entity_type: 'bail', entity_id: 12, doc_type: 'contrat', title: 'Bail Martin' },
      { id: 2, entity_type: 'lot', entity_id: 7, doc_type: 'diagnostic', title: 'DPE' },
      { id: 1, entity_type: 'autre', entity_id: 1, doc_type: 'x', title: 'Ancien' },
    ] as ContractDocument[];
    expect(filterRegister(register, 'all', '').map((d) => d.id)).toEqual([3, 2, 1]);
    expect(filterRegister(register, 'lot', '').map((d) => d.id)).toEqual([2]);
    expect(filterRegister(register, 'all', ' BAIL 12 ').map((d) => d.id)).toEqual([3]);
    expect(filterRegister(register, 'all', 'diagnostic lot 7').map((d) => d.id)).toEqual([2]);
    expect(filterRegister(register, 'bail', 'dpe')).toEqual([]);
    expect(entityTypeLabel('autre')).toBe('autre');
    expect(entityTypeLabel('locataire')).toBe('Locataire');
  });

  it('words the alerts and the dates', () => {
    expect(relativeExpiryText(-3)).toBe('Expiré depuis 3 jour(s)');
    expect(relativeExpiryText(0)).toBe("Expire aujourd'hui");
    expect(relativeExpiryText(12)).toBe('Expire dans 12 jour(s)');
    expect(contractDateText(null)).toBe('-');
    expect(contractDateText('')).toBe('-');
    expect(contractDateText('2025-03-01')).toBe('01/03/2025');
    expect(contractDateText('pas une date')).toBe('pas une date');
  });
});
