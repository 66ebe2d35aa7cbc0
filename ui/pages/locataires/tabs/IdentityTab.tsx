import { ALERT, DetailRow, DetailSection, HIGHLIGHT } from '../../../shell/detailLines';
import { formatAmount, formatDate, orDash } from '../../../shell/format';
import { tenancyStatus } from '../tenancyStatus';
import { currentBalance, entryDate, fullAddress, labelOfLot } from '../tenantModel';
import type { TenantTabProps } from './tabProps';

/** Contact details, the tenancy summary and the monthly figures of the tenant. */
export function IdentityTab({ tenant, lots, detail, onOpenLot }: TenantTabProps) {
  const balance = currentBalance(tenant, detail.history);
  const lotId = tenant.lot_id;
  return (
    <div class="space-y-5" data-testid="tab-infos">
      <DetailSection title="Coordonnées">
        <DetailRow label="Adresse">{orDash(fullAddress(tenant))}</DetailRow>
        <DetailRow label="Complément logement">{orDash(tenant.logement)}</DetailRow>
        <DetailRow label="Lot associé">
          {lotId == null ? (
            '—'
          ) : (
            <button type="button" class="text-blue-600 hover:underline" onClick={() => onOpenLot(lotId)}>
              {orDash(labelOfLot(lots, lotId))}
            </button>
          )}
        </DetailRow>
        <DetailRow label="Email">{orDash(tenant.email)}</DetailRow>
        <DetailRow label="Téléphone">{orDash(tenant.telephone)}</DetailRow>
      </DetailSection>

      <DetailSection title="Synthèse locataire">
        <DetailRow label="Date d'entrée">{formatDate(entryDate(detail))}</DetailRow>
        <DetailRow label="Statut">{tenancyStatus(detail.bail)}</DetailRow>
        <DetailRow label="Encours actuel" emphasis={balance > 0 ? ALERT : undefined}>
          {formatAmount(balance)}
        </DetailRow>
        <DetailRow label="Aide logement bailleur">
          {tenant.caf_fixe == null ? 'Aucune' : formatAmount(tenant.caf_fixe)}
        </DetailRow>
      </DetailSection>

      <DetailSection title="Financier">
        <DetailRow label="Loyer">{formatAmount(tenant.loyer)}</DetailRow>
        <DetailRow label="Charges">{formatAmount(tenant.charges)}</DetailRow>
        <DetailRow label="Total mensuel" emphasis={HIGHLIGHT}>
          {formatAmount(tenant.loyer + tenant.charges)}
        </DetailRow>
        {tenant.encours_initial > 0 ? (
          <DetailRow label="Encours initial">{formatAmount(tenant.encours_initial)}</DetailRow>
        ) : null}
      </DetailSection>
    </div>
  );
}
