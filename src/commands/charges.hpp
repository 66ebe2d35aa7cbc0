#pragma once
// Building charges: categories shared by every owner, supplier invoices on the
// active owner's buildings, and a lease's charge regularisation over a period.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

struct ChargeCategory {
  std::int64_t id = 0;
  std::string code;
  std::string label;
  bool recoverable_default = true;
};
FW_RECORD(ChargeCategory, id, code, label, recoverable_default)

struct ChargeExpense {
  std::int64_t id = 0;
  std::optional<std::int64_t> building_id;
  std::optional<std::string> building_label;  // null when the invoice has no building or it has no name
  std::optional<std::int64_t> category_id;
  std::optional<std::string> category_code;  // null when there is no category or it has no code
  std::string supplier_name;
  std::string invoice_date;
  Money amount;
  double recoverable_ratio = 1;
  std::string created_at;
};
FW_RECORD(ChargeExpense, id, building_id, building_label, category_id, category_code, supplier_name, invoice_date,
          amount, recoverable_ratio, created_at)

struct ChargeRegularization {
  std::int64_t id = 0;
  std::int64_t bail_id = 0;
  std::string period_start;
  std::string period_end;
  Money total_provision;
  Money total_expense;
  Money balance;  // positive when the tenant owes more than the provisions paid
  std::string status;
};
FW_RECORD(ChargeRegularization, id, bail_id, period_start, period_end, total_provision, total_expense, balance, status)

Result<std::vector<ChargeCategory>> list_charge_categories(AppState& state);
Result<void> upsert_charge_category(AppState& state, std::string code, std::string label, bool recoverable_default);
Result<std::vector<ChargeExpense>> list_charge_expenses(AppState& state);
Result<std::int64_t> add_charge_expense(AppState& state, std::optional<std::int64_t> building_id,
                                        std::optional<std::int64_t> category_id, std::string supplier_name,
                                        std::string invoice_date, double amount, double recoverable_ratio);
Result<ChargeRegularization> compute_charge_regularization(AppState& state, std::int64_t bail_id,
                                                           std::string period_start, std::string period_end,
                                                           double total_provision);
Result<std::vector<ChargeRegularization>> list_charge_regularizations(AppState& state);

}  // namespace fw
