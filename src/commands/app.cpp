#include "commands/app.hpp"

namespace fw {

Result<std::string> get_app_version() { return std::string("1.0.0"); }

}  // namespace fw
