#pragma once
// The file and folder pickers. The commands ask a backend that the window
// installs; without one (the browser transport) every pick is a cancel.

#include <functional>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace fw::shell {

enum class PickerKind { File, Folder };

// Shows the dialog and answers the chosen path, or nothing when cancelled.
// Called on the command worker; it may block until the user answers.
using PickerBackend = std::function<std::optional<std::string>(PickerKind kind)>;

// Replaces the backend; an empty one restores the cancel-only default.
void set_picker_backend(PickerBackend backend);

}  // namespace fw::shell

namespace fw {

Result<std::optional<std::string>> select_file();
Result<std::optional<std::string>> select_folder();

}  // namespace fw
