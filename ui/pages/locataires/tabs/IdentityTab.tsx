import { formatAmount, formatDate, orDash } from '../../../shell/format';
import { tenancyStatus } from '../tenancyStatus';
import { currentBalance, entryDate, fullAddress, labelOfLot } from '../tenantModel';
import { ALERT, DetailLine, DetailSection, HIGHLIGHT } from './detailLines';
import type { TenantTabProps } from './tabProps';

/** Contact details, the tenancy summary and the monthly figures of the tenant. */
export function IdentityTab({ tenant, lots, detail, onOpenLot }: TenantTabProps) {
  const balance = currentBalance(tenant, detail.history);
  const lotId = tenant.lot_id;
  return (
    <div class="space-y-5" data-testid="tab-infos">
      <DetailSection title="Coordonnées">
        <DetailLine label="Adresse">{orDash(fullAddress(tenant))}</DetailLine>
        <DetailLine label="Complément logement">{orDash(tenant.logement)}</DetailLine>
        <DetailLine label="Lot associé">
          {lotId == null ? (
            '—'
          ) : (
            <button type="button" class="text-blue-600 hover:underline" onClick={() => onOpenLot(lotId)}>
              {orDash(labelOfLot(lots, lotId))}
            </button>
          )}
        </DetailLine>
        <DetailLine label="Email">{orDash(tenant.email)}</DetailLine>
        <DetailLine label="Téléphone">{orDash(tenant.telephone)}</DetailLine>
      </DetailSection>

      <DetailSection title="Synthèse locataire">
        <DetailLine label="Date d'entrée">{formatDate(entryDate(detail))}</DetailLine>
        <DetailLine label="Statut">{tenancyStatus(detail.bail)}</DetailLine>
        <DetailLine label="Encours actuel" emphasis={balance > 0 ? ALERT : undefined}>
          {formatAmount(balance)}
        </DetailLine>
        <DetailLine label="Aide logement bailleur">
          {tenant.caf_fixe == null ? 'Aucune' : formatAmount(tenant.caf_fixe)}
        </DetailLine>
      </DetailSection>

      <DetailSection title="Financier">
        <DetailLine label="Loyer">{formatAmount(tenant.loyer)}</DetailLine>
        <DetailLine label="Charges">{formatAmount(tenant.charges)}</DetailLine>
        <DetailLine label="Total mensuel" emphasis={HIGHLIGHT}>
          {formatAmount(tenant.loyer + tenant.charges)}
        </DetailLine>
        {tenant.encours_initial > 0 ? (
          <DetailLine label="Encours initial">{formatAmount(tenant.encours_initial)}</DetailLine>
        ) : null}
      </DetailSection>
    </div>
  );
}
