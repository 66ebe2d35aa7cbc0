#pragma once
// The demo data set: a complete fictional portfolio for the active owner,
// every row of it recorded in demo_seed_row so that its removal takes exactly
// those rows and never the landlord's own.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "services/app_state.hpp"
#include "services/texts/demo_data.hpp"

namespace fw {

// The moment the data set is written for: the local date ("YYYY-MM-DD") that
// every date offset starts from, and the UTC time ("YYYY-MM-DD HH:MM:SS") of
// the timestamps.
struct DemoClock {
  std::string today;
  std::string now;
};

Result<std::string> seed_demo_data(AppState& state);
Result<std::string> clean_demo_data(AppState& state);

// The same work for `owner` at `clock`, inside the caller's hold of the
// connection; each is one transaction. The removal takes exactly the rows the
// seed wrote (and the arrears cases and reminders derived from its tenants
// alone), with the stored files of its documents (see remove_document_file;
// `default_documents_dir` is the default documents folder); a row of the
// user's that hangs on one of them makes it refuse and change nothing.
Result<std::string> seed_demo_data_at(Database& db, std::int64_t owner, const DemoClock& clock);
Result<std::string> clean_demo_data_of(Database& db, std::int64_t owner,
                                       const std::filesystem::path& default_documents_dir);

}  // namespace fw
