#pragma once
// File writes and moves that never leave a half-written file or replace
// another file by accident.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace fw {

// Writes the bytes to a temporary file beside `target`, syncs it and renames
// it over `target`: a failure leaves any earlier file of that name intact.
// The parent folder is created when missing.
Status write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// Several files written as write_file_replacing writes one, with the syncs
// shared: each file goes to its temporary name first; commit() syncs them all
// together, renames each over its target and syncs each folder once. A crash at any point leaves under a target's name
// either its earlier file or the whole new one. Temporary files not committed
// are removed when the batch goes.
class ReplacingBatch {
 public:
  ReplacingBatch() = default;
  ReplacingBatch(const ReplacingBatch&) = delete;
  ReplacingBatch& operator=(const ReplacingBatch&) = delete;
  ~ReplacingBatch();

  // Writes the bytes to a new temporary file beside `target` (its folder made
  // when missing); the target is untouched until commit().
  Status add(const std::filesystem::path& target, std::string_view bytes);

  // Syncs, renames and syncs the folders; answers one status per file added,
  // in the order added, and empties the batch.
  std::vector<Status> commit();

 private:
  struct Pending {
    std::filesystem::path target;
    std::filesystem::path temp;
    int fd = -1;  // held open: it keeps the temporary file's lock
  };
  std::vector<Pending> pending_;
};

// write_file_replacing's temporary file is named after the target followed by
// ".tmp" and this many random hexadecimal digits.
inline constexpr std::size_t kReplacingTempDigits = 8;
inline constexpr std::size_t kReplacingTempBytes = 4 + kReplacingTempDigits;

// The longest file name, in bytes, of the usual file systems.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// Whether `name` is a temporary name of write_file_replacing for a target
// whose name ends with `target_suffix`.
bool is_replacing_temp_name(std::string_view name, std::string_view target_suffix);

// Removes the regular files of `folder` whose names `is_temp` accepts and that
// no writer still holds (see lock_temp_file): temporary files left by a crash
// or a kill. Best effort; a missing folder is nothing to do.
void remove_abandoned_temp_files(const std::filesystem::path& folder,
                                 const std::function<bool(std::string_view)>& is_temp);

// Marks an open temporary file as being written for as long as `fd` (or a
// duplicate of it) stays open, so that remove_abandoned_temp_files leaves it.
void lock_temp_file(int fd);

// Moves a file into `folder` under its own name, or "name (2).ext", "name (3).ext"...
// when that name is taken; an existing file is never replaced. Across file
// systems the file is copied, synced and only then removed. Answers the new path.
Result<std::filesystem::path> move_file_into(const std::filesystem::path& source, const std::filesystem::path& folder);

// The path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// ---- the pieces they are made of ----------------------------------------------

// The system's wording of an errno value.
std::string errno_text(int error);

// Writes every byte, through short and interrupted writes.
Status write_all(int fd, std::string_view bytes);

// The whole file, read through short and interrupted reads. The error is the
// system's wording; "File too large" when it holds more than `max_bytes`.
Result<std::string> read_file(const std::filesystem::path& path,
                              std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// Flushes a file's contents to the disk.
Status sync_file(const std::filesystem::path& path);

// Gives the finished file `temp` the name `target` (same folder) without ever
// replacing a file of that name, drops the name `temp` and syncs the folder.
// False, with `temp` dropped all the same, when `target` already exists.
Result<bool> link_new_file(const std::filesystem::path& temp, const std::filesystem::path& target);

// Creates the folder and its missing parents.
Status create_folder(const std::filesystem::path& folder);

}  // namespace fw
