#include "commands/pickers.hpp"

#include <mutex>

namespace fw::shell {

namespace {

std::mutex backend_mutex;
PickerBackend installed_backend;

std::optional<std::string> pick(PickerKind kind) {
  PickerBackend backend;
  {
    std::lock_guard lock(backend_mutex);
    backend = installed_backend;
  }
  if (!backend) return std::nullopt;
  return backend(kind);
}

}  // namespace

void set_picker_backend(PickerBackend backend) {
  std::lock_guard lock(backend_mutex);
  installed_backend = std::move(backend);
}

}  // namespace fw::shell

namespace fw {

// A dialog that cannot be shown counts as a cancel: neither command fails.
Result<std::optional<std::string>> select_file() { return shell::pick(shell::PickerKind::File); }

Result<std::optional<std::string>> select_folder() { return shell::pick(shell::PickerKind::Folder); }

}  // namespace fw
