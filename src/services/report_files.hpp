#pragma once
// What the report exports share: the report folder, the amount text with a
// decimal comma, and the writing of a new file that never replaces another.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// The trimmed `target_dir` when it is given and not blank (it must be absolute),
// else the "reports" folder of the documents folder in effect; created with its
// missing parents, and rid of the reports that an interrupted export left half-written.
Result<std::filesystem::path> prepare_report_dir(const std::optional<std::string>& target_dir, Database& db,
                                                 const std::filesystem::path& default_documents_dir);

// "Genere le dd/mm/YYYY HH:MM" at local time `when`, the line under a report's title.
std::string report_generated_line(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// "<stem>_<key>_<%Y%m%d_%H%M%S><extension>" at local time `when`; the key is
// what the report covers (a year, a number of months).
std::string report_file_name(std::string_view stem, std::int64_t key, std::chrono::system_clock::time_point when,
                             std::string_view extension);
// "<stem>_<%Y%m%d_%H%M%S><extension>", for a report that covers no period.
std::string report_file_name(std::string_view stem, std::chrono::system_clock::time_point when,
                             std::string_view extension);

// A report file being written under a temporary name in its folder
// ("<name>.tmp<hex digits>"); dropped unless published.
class ReportFile {
 public:
  static Result<ReportFile> create(const std::filesystem::path& folder, std::string name);
  ReportFile(ReportFile&& other) noexcept;
  ReportFile& operator=(ReportFile&&) = delete;
  ReportFile(const ReportFile&) = delete;
  ~ReportFile();

  // The temporary file, for a writer that opens it by name.
  const std::filesystem::path& temp_path() const { return temp_; }
  Status write(std::string_view bytes);

  // Syncs the file and gives it its name, or "name (2).ext", "name (3).ext"…
  // when that name is taken: an existing file is never replaced. Answers the path.
  Result<std::filesystem::path> publish();

 private:
  ReportFile(std::filesystem::path folder, std::string name, std::filesystem::path temp, int fd)
      : folder_(std::move(folder)), name_(std::move(name)), temp_(std::move(temp)), fd_(fd) {}
  void discard();

  std::filesystem::path folder_;
  std::string name_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

// Writes `bytes` as the new file `name` of `folder` (see ReportFile); answers its path.
Result<std::filesystem::path> write_report_file(const std::filesystem::path& folder, std::string name,
                                                std::string_view bytes);

// Whether a file name is a report being written: a name from report_file_name
// with one of the reports' stems, then ".tmp" and hexadecimal digits.
bool is_report_temp_file(std::string_view file_name);

}  // namespace fw
