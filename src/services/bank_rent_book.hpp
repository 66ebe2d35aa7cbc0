#pragma once
// The owner's rent months as one bank matching run sees them: what each is
// due and has received, the best month for a credit, and the payments booked
// into the months in memory, the ledger being recomputed once per tenant at
// the end of the run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "services/rent_ledger.hpp"
#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// A rent month as the matching scores it.
struct RentMonth {
  std::int64_t id = 0;
  std::string mois;
  std::int64_t locataire_id = 0;
  Money due;
  Money received;
  Money paid_by_tenant;  // montant_locataire
};
FW_RECORD(RentMonth, id, mois, locataire_id, due, received, paid_by_tenant)

inline bool is_unpaid(const RentMonth& month) { return month.received < month.due; }

// The owner's months, each as stored: due (what the tenant owes when it was
// never derived), received and the tenant's share; in no order.
Result<std::vector<RentMonth>> read_owner_rent_months(Database& db, std::int64_t owner);

// A tenant as the matching compares it with a label.
struct RentTenant {
  std::int64_t id = 0;
  std::string folded_name;
  std::string key_word;
};

// The owner's tenants, soft-deleted ones included, in row order.
Result<std::vector<RentTenant>> read_rent_tenants(Database& db, std::int64_t owner);

// The best month offered for one credit: the highest score, then the newest
// month (then the first row). Shared when a month of another tenant has that
// score too. The outcome does not depend on the order of the offers.
class BestMonth {
 public:
  void offer(const RentMonth& month, int score);
  // The month the credit pays: the best one when it scores a match and no other tenant ties.
  const RentMonth* match() const;
  int score() const { return score_; }
  bool empty() const { return best_ == nullptr; }
  bool shared() const { return shared_; }

 private:
  const RentMonth* best_ = nullptr;
  int score_ = 0;
  bool shared_ = false;
};

// Every tenant whose key word, or whole name of more than 3 bytes, a folded
// label holds anywhere: the tenants a label gives name points to.
class TenantNameIndex {
 public:
  explicit TenantNameIndex(const std::vector<RentTenant>& tenants);
  // The indexes of those tenants, each once, in no set order.
  void find(std::string_view folded_label, std::vector<std::size_t>& out) const;

 private:
  struct Node {
    std::vector<std::size_t> tenants;  // whose text ends here
  };
  void add(std::string_view text, std::size_t tenant);

  std::vector<Node> nodes_;                                 // the root first
  std::array<std::uint32_t, 256> root_{};                   // the root's edges by byte; 0 for none
  std::unordered_map<std::uint64_t, std::uint32_t> edges_;  // the others' (node << 8 | byte) -> node
  mutable std::vector<std::uint32_t> seen_;                 // per tenant, the call that found it
  mutable std::uint32_t call_ = 0;
};

// The months of one run. A credit is compared only with the months that can
// score a match: those of the tenants its label names, and the others' unpaid
// months of its month key or near its amount, kept in indexes. A payment is
// added to its month, and the tenant's months from it on take the figures the
// ledger gives them; settle() then writes the ledger of every tenant paid.
class RentBook {
 public:
  // The months of the owner's tenants (as read_rent_tenants gives them), every one, paid or not.
  static Result<RentBook> read(Database& db, std::int64_t owner, std::vector<RentTenant> tenants);

  BestMonth best_for(std::string_view folded_label, const std::optional<std::string>& month_key, Money amount);

  // Books a transfer of `amount` made on `txn_date` on the month (one of this
  // book's): its tenant's share grows, a month that had received nothing takes
  // the transfer's date, and its tenant's months from it on are due and have
  // received what the ledger derives from their recorded rent, charges,
  // expense lines and shares. Nothing is written yet.
  Status book(const RentMonth& month, Money amount, std::string_view txn_date);

  // Writes the payments booked and recomputes the ledger of each tenant paid,
  // from its earliest month paid, inside the caller's transaction, which an
  // error leaves to roll back.
  Status settle();

 private:
  struct Derived {
    Money due;                            // recorded rent and charges plus the expense lines
    Money paid_by_caf;                    // montant_caf
    bool dateless = false;                // no payment date, or nothing received, before the run
    bool caf_zero = false;                // montant_caf = 0 as stored
    bool booked = false;                  // a transfer was booked on it in this run
    std::optional<std::string> new_date;  // the payment date the bookings gave it
  };
  struct TenantBook {
    RentTenant tenant;
    std::vector<std::size_t> months;  // indexes into months_
    bool derived = false;             // the ledger's figures of its months are read
    std::optional<std::string> earliest_paid;
  };
  using DueIndex = std::set<std::pair<std::int64_t, std::size_t>>;  // (due in cents, month)

  RentBook(MonthTotals totals, Statement derived_months, Statement expense_lines);
  Status read_derived(TenantBook& tenant);
  void index(std::size_t month);
  void unindex(std::size_t month);
  // Offers the months of `index` within `gap` cents of the amount whose score
  // is `score` and whose tenant the label does not name; false once shared.
  bool offer_class(BestMonth& best, const DueIndex& index, std::int64_t amount_cents, std::int64_t gap, int score,
                   const std::optional<std::string>& month_key, Money amount);

  MonthTotals totals_;
  Statement derived_months_;
  Statement expense_lines_;
  std::vector<RentMonth> months_;
  std::vector<std::size_t> tenant_of_;  // per month, its tenant's index
  std::vector<Derived> derived_;        // per month, once its tenant is read
  std::vector<TenantBook> tenants_;
  std::optional<TenantNameIndex> names_;
  std::unordered_map<std::string, DueIndex> unpaid_by_mois_;
  std::vector<DueIndex*> of_mois_;  // per month, the index of its month key
  DueIndex unpaid_by_due_;
  std::vector<std::size_t> named_;      // the tenants the current label names
  std::vector<std::uint8_t> is_named_;  // per tenant, during one best_for
};

}  // namespace fw
