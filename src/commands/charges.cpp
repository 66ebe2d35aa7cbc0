#include "commands/charges.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/owner_scope_service.hpp"
#include "services/texts/charges.hpp"
#include "services/texts/shared.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

// Period bounds and invoice dates compare as text, so only the padded form of a real day is taken.
bool is_iso_day(std::string_view text) { return text.size() == 10 && parse_day(text, 4, 4).has_value(); }

struct LotSurface {
  std::int64_t id = 0;
  double surface = 0;
};
FW_RECORD(LotSurface, id, surface)

// The tenant of the lease being regularised.
struct LeaseTenant {
  std::int64_t tenant_id = 0;
  std::optional<std::int64_t> lot_id;
  std::optional<std::int64_t> owner_id;  // none for a tenant nobody owns, whom nobody reaches
};
FW_RECORD(LeaseTenant, tenant_id, lot_id, owner_id)

// The building's recoverable charges of the period: their sum in euros, which
// refuses figures beyond any real amount, and the exact sum of each invoice's
// part in whole millionths (a total of integers, exact below 2^53).
struct RecoverableCharges {
  double euros = 0;
  double millionths = 0;
};
FW_RECORD(RecoverableCharges, euros, millionths)

// The charges are carried in millionths of a euro, so that the one rounding to
// the cent is the share's.
constexpr std::int64_t kMicrosPerCent = 10'000;
// Surfaces given to the hundredth of a square metre weigh as whole hundredths.
constexpr double kLargestHundredths = 1e12;

std::optional<std::int64_t> surface_hundredths(double surface) {
  const double hundredths = std::max(surface, 0.0) * 100.0;
  const double whole = std::round(hundredths);
  if (!(whole <= kLargestHundredths) || std::abs(hundredths - whole) > 1e-6) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

// The lease's lot's share of the building's recoverable charges: by surface
// when a lot has one, else in equal parts.
Result<Money> tenant_share(const RecoverableCharges& sums, const std::vector<LotSurface>& lots,
                           std::int64_t lease_lot) {
  const double charges = sums.euros;
  if (!std::isfinite(charges) || std::abs(charges) > kMaxAmountEuros) return fail(invalid_amount_text(charges));
  // Millionths held as the cents of a Money, so that scaled() divides them exactly.
  const Money charge_micros = Money::from_cents(std::llround(sums.millionths));
  const bool by_surface = std::ranges::any_of(lots, [](const LotSurface& lot) { return lot.surface > 0; });
  const auto own = std::ranges::find(lots, lease_lot, &LotSurface::id);
  if (!by_surface) {
    const auto count = static_cast<std::int64_t>(lots.size());
    if (count <= 0) return fail(std::string(kSharingKeyText));
    return charge_micros.scaled(1, count * kMicrosPerCent);
  }

  double denominator = 0;
  for (const auto& lot : lots) denominator += std::max(lot.surface, 0.0);
  if (!(denominator > 0)) return fail(std::string(kSharingKeyText));
  if (own == lots.end() || !(own->surface > 0)) return fail(std::string(kLeaseLotWithoutKeyText));

  std::int64_t weight_hundredths = 0;
  std::int64_t total_hundredths = 0;
  bool exact = true;
  for (const auto& lot : lots) {
    const auto hundredths = surface_hundredths(lot.surface);
    if (!hundredths) {
      exact = false;
      break;
    }
    total_hundredths += *hundredths;
    if (lot.id == lease_lot) weight_hundredths = *hundredths;
  }
  if (exact && weight_hundredths > 0) return charge_micros.scaled(weight_hundredths, total_hundredths * kMicrosPerCent);
  // Surfaces finer than the hundredth: the ratio in floating point, rounded once.
  auto share = Money::from_euros(charges * own->surface / denominator);
  if (!share) return fail(invalid_amount_text(charges * own->surface / denominator));
  return *share;
}

}  // namespace

Result<std::vector<ChargeCategory>> list_charge_categories(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // A flag stored as anything but the integer 1 reads as false; a flag that is no integer is a read error.
  return db->query_all<ChargeCategory>(R"sql(
    SELECT id, code, label,
           CASE WHEN typeof(recoverable_default) = 'integer' THEN recoverable_default = 1 END AS recoverable_default
      FROM charge_category
     ORDER BY code COLLATE BINARY)sql");
}

Result<void> upsert_charge_category(AppState& state, std::string code, std::string label, bool recoverable_default) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return db->exec(R"sql(
    INSERT INTO charge_category (code, label, recoverable_default) VALUES (?1, ?2, ?3)
    ON CONFLICT(code) DO UPDATE SET label = excluded.label, recoverable_default = excluded.recoverable_default)sql",
                  code, label, recoverable_default);
}

Result<std::vector<ChargeExpense>> list_charge_expenses(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Invoices without a building concern every owner; a building in the trash still names its invoices.
  return db->query_all<ChargeExpense>(R"sql(
    SELECT e.id, e.building_id,
           CASE WHEN typeof(i.nom) = 'text' AND i.nom <> '' THEN i.nom END AS building_label,
           e.category_id,
           CASE WHEN typeof(c.code) = 'text' AND c.code <> '' THEN c.code END AS category_code,
           e.supplier_name, e.invoice_date, e.amount, e.recoverable_ratio, e.created_at
      FROM charge_expense e
      LEFT JOIN immeuble i ON i.id = e.building_id AND i.owner_id = ?1
      LEFT JOIN charge_category c ON c.id = e.category_id
     WHERE e.building_id IS NULL OR i.id IS NOT NULL
     ORDER BY e.invoice_date DESC, e.id DESC)sql",
                                      owner);
}

Result<std::int64_t> add_charge_expense(AppState& state, std::optional<std::int64_t> building_id,
                                        std::optional<std::int64_t> category_id, std::string supplier_name,
                                        std::string invoice_date, double amount, double recoverable_ratio) {
  if (!is_iso_day(invoice_date)) return fail(invalid_invoice_date_text(invoice_date));
  FW_TRY_ASSIGN(money, Money::from_input(amount));
  if (!(recoverable_ratio >= 0 && recoverable_ratio <= 1)) return fail(std::string(kRatioText));

  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  if (building_id) {
    // A building in the trash still takes invoices; one of another owner does not.
    FW_TRY_ASSIGN(found,
                  db->query_optional<std::optional<std::int64_t>>(
                      "SELECT CASE WHEN typeof(owner_id) = 'integer' THEN owner_id END FROM immeuble WHERE id = ?1",
                      *building_id));
    if (!found || !*found) return fail(std::string(kImmeubleIntrouvableText));
    if (**found != owner) return fail(std::string(kImmeubleInterditText));
  }
  FW_TRY(db->exec(R"sql(
    INSERT INTO charge_expense (building_id, category_id, supplier_name, invoice_date, amount, recoverable_ratio)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql",
                  building_id, category_id, supplier_name, invoice_date, money, recoverable_ratio));
  return db->last_insert_rowid();
}

Result<ChargeRegularization> compute_charge_regularization(AppState& state, std::int64_t bail_id,
                                                           std::string period_start, std::string period_end,
                                                           double total_provision) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));

  FW_TRY_ASSIGN(lease, db->query_optional<LeaseTenant>(R"sql(
    SELECT l.id AS tenant_id, l.lot_id, l.owner_id
      FROM bail b JOIN locataire l ON l.id = b.locataire_id
     WHERE b.id = ?1 AND l.deleted_at IS NULL)sql",
                                                       bail_id));
  if (!lease || !lease->owner_id) return fail(std::string(kLeaseNotFoundText));
  const auto& [tenant_id, lot_id, tenant_owner] = *lease;
  if (*tenant_owner != owner) return fail(std::string(kBailInterditText));
  if (!lot_id) return fail(std::string(kLeaseWithoutLotText));

  FW_TRY_ASSIGN(building, db->query_optional<std::int64_t>(
                              "SELECT immeuble_id FROM lot WHERE id = ?1 AND deleted_at IS NULL", *lot_id));
  if (!building) return fail(std::string(kLeaseLotNotFoundText));

  const std::string charges_sql = "SELECT COALESCE(SUM(amount * recoverable_ratio), 0) AS euros, TOTAL(" +
                                  sql_millionths("amount * recoverable_ratio") +
                                  ") AS millionths FROM charge_expense "
                                  "WHERE invoice_date BETWEEN ?1 AND ?2 AND building_id = ?3";
  FW_TRY_ASSIGN(charges, db->query_one<RecoverableCharges>(charges_sql, period_start, period_end, *building));
  FW_TRY_ASSIGN(lots,
                db->query_all<LotSurface>(
                    "SELECT id, COALESCE(surface, 0) AS surface FROM lot WHERE immeuble_id = ?1 AND deleted_at IS NULL",
                    *building));
  if (lots.empty()) return fail(std::string(kNoLiveLotText));
  FW_TRY_ASSIGN(share, tenant_share(charges, lots, *lot_id));

  if (!is_iso_day(period_start)) return fail(std::string(kPeriodStartInvalidText));
  if (!is_iso_day(period_end)) return fail(std::string(kPeriodEndInvalidText));
  if (period_start > period_end) return fail(std::string(kPeriodReversedText));
  FW_TRY_ASSIGN(provision, Money::from_input(total_provision));
  const Money balance = share - provision;

  // The row and the reset of the period's unsent receipts stand or fall together.
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(db->exec(R"sql(
    INSERT INTO charge_regularization (bail_id, period_start, period_end, total_provision, total_expense, balance,
                                       status)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'draft'))sql",
                  bail_id, period_start, period_end, provision, share, balance));
  const std::int64_t id = db->last_insert_rowid();
  // Receipts never sent go back to their first state to be written again; their files stay where they are.
  FW_TRY(db->exec(R"sql(
    UPDATE quittance
       SET etat_id = 1, pdf_path = NULL, date_gen = NULL, date_envoi = NULL, date_archivage = NULL
     WHERE locataire_id = ?1 AND mois BETWEEN ?2 AND ?3 AND etat_id IN (1, 2))sql",
                  tenant_id, period_start.substr(0, 7), period_end.substr(0, 7)));
  FW_TRY(tx.commit());

  return ChargeRegularization{.id = id,
                              .bail_id = bail_id,
                              .period_start = std::move(period_start),
                              .period_end = std::move(period_end),
                              .total_provision = provision,
                              .total_expense = share,
                              .balance = balance,
                              .status = "draft"};
}

Result<std::vector<ChargeRegularization>> list_charge_regularizations(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Tenants in the trash keep their history.
  return db->query_all<ChargeRegularization>(R"sql(
    SELECT r.id, r.bail_id, r.period_start, r.period_end, r.total_provision, r.total_expense, r.balance, r.status
      FROM charge_regularization r
      JOIN bail b ON b.id = r.bail_id
      JOIN locataire l ON l.id = b.locataire_id
     WHERE l.owner_id = ?1
     ORDER BY r.id DESC)sql",
                                             owner);
}

}  // namespace fw
