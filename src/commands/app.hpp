#pragma once
// The program's own identity.

#include <string>

#include "util/result.hpp"

namespace fw {

Result<std::string> get_app_version();

}  // namespace fw
