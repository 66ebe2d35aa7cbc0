#pragma once
// The desktop's folders: XDG data home for application data, the XDG
// Documents folder for documents.

#include <filesystem>
#include <optional>

#include "lib/setup.hpp"
#include "util/result.hpp"

namespace fw::shell {

inline constexpr const char* kBundleIdentifier = "com.tolmerin.fenwara";

// $XDG_DATA_HOME (or ~/.local/share) joined with the bundle identifier.
Result<std::filesystem::path> app_data_dir();

// The Documents folder from `xdg-user-dir DOCUMENTS`; nothing when not configured.
Result<std::filesystem::path> documents_dir();

// Both folders and the desktop opener, for the start-up hook.
PlatformFolders platform_folders();

}  // namespace fw::shell
