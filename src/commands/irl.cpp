#include "commands/irl.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "services/audit_service.hpp"
#include "services/owner_scope_service.hpp"
#include "services/rent_ledger.hpp"
#include "services/texts/irl.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

// An index written as plain decimal with the fewest digits that read back the
// same: 145 is "145", 143.46 is "143.46", never an exponent.
std::string index_text(double value) {
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc{}) return std::to_string(value);
  return std::string(buffer, end);
}

bool is_valid_index(double value) { return std::isfinite(value) && value > 0; }

// A rent or an index in whole millionths, so that the revision's ratio applies
// exactly. None beyond six decimals or beyond 10^8.
std::optional<std::int64_t> millionths(double value) {
  const double scaled = value * 1e6;
  if (!std::isfinite(scaled) || std::abs(scaled) > 1e14) return std::nullopt;
  const double whole = std::round(scaled);
  if (std::abs(scaled - whole) > 1e-4) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

// The rent times new_irl / ref, to the cent, halves away from zero; none when
// it is beyond kMaxAmountEuros. The stored rent may carry fractions of a cent
// from older versions, so it is taken as it is stored.
std::optional<Money> revised_rent(double loyer, double ref, double new_irl) {
  const auto rent = millionths(loyer);
  const auto from = millionths(ref);
  const auto to = millionths(new_irl);
  if (rent && from && to && *from > 0) {
    // Millionths of a euro are 10 000 times finer than cents.
    const Money revised = Money::from_cents(*rent).scaled(*to, *from * 10'000);
    if (std::abs(revised.euros()) > kMaxAmountEuros) return std::nullopt;
    return revised;
  }
  // Figures too fine or too large for whole millionths; the same index leaves
  // the rent to go to the cent, with no ratio to blur a half cent.
  return Money::from_euros(ref == new_irl ? loyer : loyer * new_irl / ref);
}

std::string_view trimmed_view(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The lease's reference index: none when it was never set (or left blank), so
// that the first revision takes the new index as its reference. A decimal comma
// reads as a point; any other unreadable text, or a value not above 0, is refused.
Result<std::optional<double>> reference_index(const std::optional<std::string>& stored) {
  if (!stored) return std::optional<double>{};
  std::string text(trimmed_view(*stored));
  if (text.empty()) return std::optional<double>{};
  for (char& c : text)
    if (c == ',') c = '.';
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || !is_valid_index(value))
    return fail(invalid_reference_index_text(*stored));
  return std::optional<double>{value};
}

// The month of an effective day written exactly "YYYY-MM-DD"; else
// "Date d'effet invalide : … (format attendu AAAA-MM-JJ).".
Result<std::string> effective_month(std::string_view effective_date) {
  const auto day = effective_date.size() == 10 ? parse_day(effective_date, 4, 4) : std::nullopt;
  if (!day) return fail(invalid_effective_date_text(effective_date));
  return fmt::format("{:04}-{:02}", static_cast<int>(day->year()), static_cast<unsigned>(day->month()));
}

struct RevisionLease {
  std::int64_t locataire_id = 0;
  std::string nom;
  double loyer = 0;  // as stored: older versions kept fractions of a cent
  std::optional<std::string> indice_irl_reference;
};
FW_RECORD(RevisionLease, locataire_id, nom, loyer, indice_irl_reference)

// The lease read and the revision rule that preview and apply share. Only the
// leases the page offers (the active owner's, of a tenant not in the trash) are revised.
Result<RentRevisionPreview> revise(Database& db, std::int64_t bail_id, double new_irl) {
  if (!is_valid_index(new_irl)) return fail(invalid_new_irl_text(index_text(new_irl)));
  FW_TRY_ASSIGN(owner, resolve_active_owner(db));
  FW_TRY_ASSIGN(lease, db.query_optional<RevisionLease>(R"sql(
    SELECT loc.id AS locataire_id, loc.nom, loc.loyer,
           CASE WHEN b.indice_irl_reference IS NOT NULL THEN CAST(b.indice_irl_reference AS TEXT) END
             AS indice_irl_reference
      FROM bail b JOIN locataire loc ON loc.id = b.locataire_id
     WHERE b.id = ?1 AND b.owner_id = ?2 AND loc.owner_id = ?2 AND loc.deleted_at IS NULL)sql",
                                                        bail_id, owner));
  if (!lease) return fail(std::string(kRevisionLeaseNotFoundText));
  FW_TRY_ASSIGN(reference, reference_index(lease->indice_irl_reference));

  const double ref = reference.value_or(new_irl);
  const auto new_rent = revised_rent(lease->loyer, ref, new_irl);
  if (!new_rent) return fail(invalid_amount_text(ref == new_irl ? lease->loyer : lease->loyer * new_irl / ref));
  return RentRevisionPreview{.bail_id = bail_id,
                             .locataire_id = lease->locataire_id,
                             .locataire_nom = std::move(lease->nom),
                             .old_rent = lease->loyer,
                             .reference_irl = ref,
                             .new_irl = new_irl,
                             .new_rent = *new_rent};
}

}  // namespace

Result<std::vector<IrlIndex>> list_irl_indexes(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return db->query_all<IrlIndex>(
      "SELECT id, year, quarter, CAST(value AS REAL) AS value, source FROM irl_index ORDER BY year DESC, quarter DESC");
}

Result<void> upsert_irl_index(AppState& state, std::int64_t year, std::int64_t quarter, double value,
                              std::optional<std::string> source) {
  if (quarter < 1 || quarter > 4) return fail(invalid_quarter_text(quarter));
  if (!is_valid_index(value)) return fail(invalid_index_value_text(index_text(value)));
  FW_TRY_ASSIGN(db, lock_connection(state));
  return db->exec(R"sql(
    INSERT INTO irl_index (year, quarter, value, source) VALUES (?1, ?2, ?3, ?4)
    ON CONFLICT(year, quarter) DO UPDATE
       SET value = excluded.value, source = excluded.source, imported_at = CURRENT_TIMESTAMP)sql",
                  year, quarter, value, source.value_or("manual"));
}

Result<RentRevisionPreview> preview_rent_revision(AppState& state, std::int64_t bail_id, double new_irl) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return revise(*db, bail_id, new_irl);
}

Result<void> apply_rent_revision(AppState& state, std::int64_t bail_id, double new_irl, std::string effective_date) {
  FW_TRY_ASSIGN(from, effective_month(effective_date));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY_ASSIGN(revision, revise(*db, bail_id, new_irl));
  // Rent, months, periods, event, reference and journal entry stand or fall together.
  const Money new_rent = revision.new_rent;
  FW_TRY(db->exec("UPDATE locataire SET loyer = ?1 WHERE id = ?2", new_rent, revision.locataire_id));
  // Stored months and periods from the month it takes effect on are owed the
  // new rent; earlier ones keep theirs.
  FW_TRY(set_recorded_dues(*db, revision.locataire_id, from, new_rent, std::nullopt));
  FW_TRY(set_rent_periods(*db, revision.locataire_id, from, new_rent, std::nullopt));
  FW_TRY(db->exec(R"sql(
    INSERT INTO rent_revision_event (bail_id, locataire_id, old_rent, new_rent, irl_old, irl_new, effective_date)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7))sql",
                  bail_id, revision.locataire_id, revision.old_rent, new_rent, revision.reference_irl, new_irl,
                  effective_date));
  FW_TRY(db->exec("UPDATE bail SET indice_irl_reference = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2",
                  index_text(new_irl), bail_id));
  log_audit(*db, "REVISE", "rent", revision.locataire_id, revision.locataire_nom, "IRL");
  return tx.commit();
}

}  // namespace fw
