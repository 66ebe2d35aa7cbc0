#include "services/bank_rent_book.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "services/bank_matching.hpp"
#include "util/folding.hpp"

namespace fw {

namespace {

struct TenantRow {
  std::int64_t id = 0;
  std::string nom;
};
FW_RECORD(TenantRow, id, nom)

// A month's own figures, from which the ledger derives what it is due and has
// received, and what a booking looks at to date the payment.
struct DerivedRow {
  std::int64_t id = 0;
  Money loyer_du;
  Money charges_du;
  Money montant_caf;
  bool dateless = false;
  bool caf_zero = false;
};
FW_RECORD(DerivedRow, id, loyer_du, charges_du, montant_caf, dateless, caf_zero)

struct ExpenseLine {
  std::string mois;
  Money montant;
};
FW_RECORD(ExpenseLine, mois, montant)

// A month not yet derived is due what it stores, or its recorded rent and
// charges. In no order: the best month does not depend on it.
constexpr std::string_view kOwnerMonthsSql = R"sql(
  SELECT m.id, m.mois, l.id AS locataire_id, COALESCE(m.total_du, m.loyer_du + m.charges_du) AS due,
         COALESCE(m.total_percu, 0) AS received, m.montant_locataire AS paid_by_tenant
    FROM loyer_mensuel m JOIN locataire l ON l.id = m.locataire_id
   WHERE l.owner_id = ?1)sql";

bool month_order(const RentMonth& a, const RentMonth& b) { return a.mois != b.mois ? a.mois > b.mois : a.id < b.id; }

// The points a month scores without name points, by its month key and the gap
// to the amount, from the highest down: a class of months is looked at only
// while it can still reach the best score. Classes below kMinMatchScore never match.
struct ScoreClass {
  bool keyed;          // the month is the credit's month key
  int score;           // month_amount_points of the class
  std::int64_t reach;  // the largest gap to the amount, in cents, of the class
};
constexpr std::int64_t kAnyGap = std::numeric_limits<std::int64_t>::max();
constexpr std::array<ScoreClass, 6> kClasses = {{
    {true, 75, 100},
    {true, 65, 1'000},
    {true, 50, 5'000},
    {false, 35, 100},
    {true, 30, kAnyGap},
    {false, 25, 1'000},
}};

}  // namespace

Result<std::vector<RentMonth>> read_owner_rent_months(Database& db, std::int64_t owner) {
  return db.query_all<RentMonth>(kOwnerMonthsSql, owner);
}

Result<std::vector<RentTenant>> read_rent_tenants(Database& db, std::int64_t owner) {
  FW_TRY_ASSIGN(rows, db.query_all<TenantRow>("SELECT id, nom FROM locataire WHERE owner_id = ?1", owner));
  std::vector<RentTenant> tenants;
  tenants.reserve(rows.size());
  for (const auto& row : rows) {
    std::string folded = fold_accents(row.nom);
    std::string word = name_key_word(folded);
    tenants.push_back(RentTenant{.id = row.id, .folded_name = std::move(folded), .key_word = std::move(word)});
  }
  return tenants;
}

// ---- the best month -------------------------------------------------------------

void BestMonth::offer(const RentMonth& month, int score) {
  if (best_ == nullptr || score > score_) {
    best_ = &month;
    score_ = score;
    shared_ = false;
  } else if (score == score_) {
    if (month.locataire_id != best_->locataire_id) shared_ = true;
    if (month_order(month, *best_)) best_ = &month;
  }
}

const RentMonth* BestMonth::match() const {
  return best_ != nullptr && score_ >= kMinMatchScore && !shared_ ? best_ : nullptr;
}

// ---- names ----------------------------------------------------------------------

TenantNameIndex::TenantNameIndex(const std::vector<RentTenant>& tenants) : nodes_(1), seen_(tenants.size(), 0) {
  for (std::size_t i = 0; i < tenants.size(); ++i) {
    if (!tenants[i].key_word.empty()) add(tenants[i].key_word, i);
    if (tenants[i].folded_name.size() > 3) add(tenants[i].folded_name, i);
  }
}

void TenantNameIndex::add(std::string_view text, std::size_t tenant) {
  std::uint32_t node = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<std::uint32_t>(nodes_.size());
    if (i == 0) {
      if (root_[byte] == 0) {
        root_[byte] = next;
        nodes_.emplace_back();
      }
      node = root_[byte];
      continue;
    }
    const auto [at, added] = edges_.try_emplace((std::uint64_t{node} << 8) | byte, next);
    if (added) nodes_.emplace_back();
    node = at->second;
  }
  nodes_[node].tenants.push_back(tenant);
}

// Every text of the index that starts at each byte of the label: a walk down
// the trie from each byte, as long as the label follows an edge.
void TenantNameIndex::find(std::string_view folded_label, std::vector<std::size_t>& out) const {
  if (++call_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    call_ = 1;
  }
  for (std::size_t start = 0; start < folded_label.size(); ++start) {
    std::uint32_t node = root_[static_cast<unsigned char>(folded_label[start])];
    for (std::size_t at = start + 1; node != 0; ++at) {
      for (std::size_t tenant : nodes_[node].tenants) {
        if (seen_[tenant] == call_) continue;
        seen_[tenant] = call_;
        out.push_back(tenant);
      }
      if (at == folded_label.size()) break;
      const auto next = edges_.find((std::uint64_t{node} << 8) | static_cast<unsigned char>(folded_label[at]));
      node = next == edges_.end() ? 0 : next->second;
    }
  }
}

// ---- the book -------------------------------------------------------------------

RentBook::RentBook(MonthTotals totals, Statement derived_months, Statement expense_lines)
    : totals_(std::move(totals)),
      derived_months_(std::move(derived_months)),
      expense_lines_(std::move(expense_lines)) {}

Result<RentBook> RentBook::read(Database& db, std::int64_t owner, std::vector<RentTenant> tenants) {
  FW_TRY_ASSIGN(totals, MonthTotals::prepare(db, MonthTotals::kInCallersTransaction));
  FW_TRY_ASSIGN(derived_months, db.prepare(R"sql(
    SELECT id, loyer_du, charges_du, montant_caf,
           paiement_date IS NULL OR paiement_date = '' OR (montant_locataire = 0 AND montant_caf = 0) AS dateless,
           montant_caf = 0 AS caf_zero
      FROM loyer_mensuel WHERE locataire_id = ?1)sql"));
  FW_TRY_ASSIGN(expense_lines, db.prepare("SELECT mois, montant FROM depense WHERE locataire_id = ?1"));
  FW_TRY_ASSIGN(months, read_owner_rent_months(db, owner));

  RentBook book(std::move(totals), std::move(derived_months), std::move(expense_lines));
  book.names_.emplace(tenants);
  std::unordered_map<std::int64_t, std::size_t> tenant_at;
  for (auto& tenant : tenants) {
    tenant_at.emplace(tenant.id, book.tenants_.size());
    book.tenants_.push_back(
        TenantBook{.tenant = std::move(tenant), .months = {}, .derived = false, .earliest_paid = {}});
  }
  // A tenant's months side by side: a credit and a payment look at them together.
  std::sort(months.begin(), months.end(),
            [](const RentMonth& a, const RentMonth& b) { return a.locataire_id < b.locataire_id; });
  book.months_.reserve(months.size());
  for (auto& month : months) {
    const auto tenant = tenant_at.find(month.locataire_id);
    if (tenant == tenant_at.end()) continue;
    const std::size_t at = book.months_.size();
    book.months_.push_back(std::move(month));
    book.tenant_of_.push_back(tenant->second);
    book.tenants_[tenant->second].months.push_back(at);
    book.of_mois_.push_back(&book.unpaid_by_mois_[book.months_[at].mois]);
    book.index(at);
  }
  book.derived_.resize(book.months_.size());
  book.is_named_.assign(book.tenants_.size(), 0);
  return book;
}

void RentBook::index(std::size_t month) {
  const RentMonth& m = months_[month];
  if (!is_unpaid(m)) return;
  of_mois_[month]->emplace(m.due.cents(), month);
  unpaid_by_due_.emplace(m.due.cents(), month);
}

void RentBook::unindex(std::size_t month) {
  const RentMonth& m = months_[month];
  if (!is_unpaid(m)) return;
  of_mois_[month]->erase({m.due.cents(), month});
  unpaid_by_due_.erase({m.due.cents(), month});
}

BestMonth RentBook::best_for(std::string_view folded_label, const std::optional<std::string>& month_key, Money amount) {
  BestMonth best;
  // The tenants the label names: every unpaid month of theirs, with their name points.
  named_.clear();
  names_->find(folded_label, named_);
  for (std::size_t t : named_) {
    is_named_[t] = 1;
    const RentTenant& tenant = tenants_[t].tenant;
    const int name_points = name_match_points(folded_label, tenant.folded_name, tenant.key_word);
    for (std::size_t at : tenants_[t].months) {
      const RentMonth& month = months_[at];
      if (is_unpaid(month))
        best.offer(month, name_points + month_amount_points(month_key, month.mois, month.due, amount));
    }
  }
  // The others score by month key and amount alone: a month scoring 25 or more is
  // one of the month key, or one due within 10 euros of the amount.
  const DueIndex* keyed = nullptr;
  if (month_key) {
    if (const auto at = unpaid_by_mois_.find(*month_key); at != unpaid_by_mois_.end()) keyed = &at->second;
  }
  for (const ScoreClass& score_class : kClasses) {
    if (!best.empty() && best.score() > score_class.score) break;
    if (score_class.keyed && keyed == nullptr) continue;
    const DueIndex& index = score_class.keyed ? *keyed : unpaid_by_due_;
    if (!offer_class(best, index, amount.cents(), score_class.reach, score_class.score, month_key, amount)) break;
  }
  for (std::size_t t : named_) is_named_[t] = 0;
  return best;
}

// Once two tenants share the class's score no lower class can matter, and the
// walk stops: it never looks at more than one tenant's months besides the named ones.
bool RentBook::offer_class(BestMonth& best, const DueIndex& index, std::int64_t amount_cents, std::int64_t reach,
                           int score, const std::optional<std::string>& month_key, Money amount) {
  const bool any = reach == kAnyGap;
  const std::int64_t low = any ? std::numeric_limits<std::int64_t>::min() : amount_cents - reach;
  const std::int64_t high = any ? std::numeric_limits<std::int64_t>::max() : amount_cents + reach;
  for (auto at = index.lower_bound({low, 0}); at != index.end() && at->first <= high; ++at) {
    if (is_named_[tenant_of_[at->second]] != 0) continue;
    const RentMonth& month = months_[at->second];
    if (month_amount_points(month_key, month.mois, month.due, amount) != score) continue;
    best.offer(month, score);
    if (best.shared()) return false;
  }
  return true;
}

Status RentBook::read_derived(TenantBook& tenant) {
  FW_TRY_ASSIGN(rows, derived_months_.all<DerivedRow>(tenant.tenant.id));
  FW_TRY_ASSIGN(lines, expense_lines_.all<ExpenseLine>(tenant.tenant.id));
  std::unordered_map<std::string, Money> expenses;
  for (const auto& line : lines) expenses[line.mois] += line.montant;
  std::unordered_map<std::int64_t, const DerivedRow*> by_id;
  for (const auto& row : rows) by_id.emplace(row.id, &row);
  for (std::size_t at : tenant.months) {
    const auto row = by_id.find(months_[at].id);
    if (row == by_id.end()) return fail(std::string(kNoRowsText));
    const auto spent = expenses.find(months_[at].mois);
    const Money total_depenses = spent == expenses.end() ? Money() : spent->second;
    derived_[at] = Derived{.due = total_depenses + (row->second->loyer_du + row->second->charges_du),
                           .paid_by_caf = row->second->montant_caf,
                           .dateless = row->second->dateless,
                           .caf_zero = row->second->caf_zero,
                           .booked = false,
                           .new_date = {}};
  }
  tenant.derived = true;
  return {};
}

Status RentBook::book(const RentMonth& month, Money amount, std::string_view txn_date) {
  const auto paid = static_cast<std::size_t>(&month - months_.data());
  TenantBook& tenant = tenants_[tenant_of_[paid]];
  if (!tenant.derived) FW_TRY(read_derived(tenant));
  // The payment date, as each transfer booked in turn would leave it: a month
  // without a date, or that has received nothing, takes the transfer's.
  Derived& booking = derived_[paid];
  const bool dateless = booking.booked ? (booking.new_date && booking.new_date->empty()) ||
                                             (months_[paid].paid_by_tenant.is_zero() && booking.caf_zero)
                                       : booking.dateless;
  if (dateless) booking.new_date = std::string(txn_date);
  booking.booked = true;
  // As the ledger would leave them once recomputed from this month on.
  const std::string mois = months_[paid].mois;
  months_[paid].paid_by_tenant += amount;
  for (std::size_t at : tenant.months) {
    RentMonth& later = months_[at];
    if (later.mois < mois) continue;
    const Money due = derived_[at].due;
    const Money received = later.paid_by_tenant + derived_[at].paid_by_caf;
    // The indexes hold the unpaid months by what they are due.
    const bool moves = due != later.due || is_unpaid(later) != (received < due);
    if (moves) unindex(at);
    later.due = due;
    later.received = received;
    if (moves) index(at);
  }
  if (!tenant.earliest_paid || mois < *tenant.earliest_paid) tenant.earliest_paid = mois;
  return {};
}

Status RentBook::settle() {
  BookedPayments booked;
  for (const auto& tenant : tenants_) {
    if (!tenant.earliest_paid) continue;
    booked.clear();
    for (std::size_t at : tenant.months) {
      if (!derived_[at].booked) continue;
      booked.emplace(months_[at].id, BookedPayment{.montant_locataire = months_[at].paid_by_tenant,
                                                   .paiement_date = derived_[at].new_date,
                                                   .paiement_moyen = "virement"});
    }
    FW_TRY(totals_.recompute(tenant.tenant.id, *tenant.earliest_paid, booked));
  }
  return {};
}

}  // namespace fw
