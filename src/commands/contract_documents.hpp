#pragma once
// The contract register: files attached to a building, a lot, a tenant or a
// lease of the active owner, and those whose expiry falls within a horizon.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "services/texts/contract_documents.hpp"
#include "util/record.hpp"

namespace fw {

struct ContractDocument {
  std::int64_t id = 0;
  std::string entity_type;
  std::int64_t entity_id = 0;
  std::string doc_type;
  std::string title;
  std::string file_path;
  std::optional<std::string> expiration_date;
  std::string comment;
};
FW_RECORD(ContractDocument, id, entity_type, entity_id, doc_type, title, file_path, expiration_date, comment)

struct ExpiringContractDocument {
  std::int64_t id = 0;
  std::string title;
  std::string expiration_date;
  std::int64_t days_remaining = 0;
};
FW_RECORD(ExpiringContractDocument, id, title, expiration_date, days_remaining)

Result<std::int64_t> add_contract_document(AppState& state, std::string entity_type, std::int64_t entity_id,
                                           std::string doc_type, std::string title, std::string source_file_path,
                                           std::optional<std::string> expiration_date,
                                           std::optional<std::string> comment);

// Newest first; either filter may be absent.
Result<std::vector<ContractDocument>> list_contract_documents(AppState& state, std::optional<std::string> entity_type,
                                                              std::optional<std::int64_t> entity_id);

// Documents expiring on or before today + `days` (30 when absent, 0 when
// negative), past ones included, earliest first.
Result<std::vector<ExpiringContractDocument>> list_expiring_contract_documents(AppState& state,
                                                                               std::optional<std::int64_t> days);

}  // namespace fw
