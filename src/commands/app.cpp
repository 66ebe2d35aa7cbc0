/*
 * Answers the version constant as a string of its own.
 */
#include "commands/app.hpp"

#include "util/version.hpp"

namespace fw {

Result<std::string> get_app_version() { return std::string(kAppVersion); }

}  // namespace fw
