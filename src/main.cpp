// Fenwara: the window by default, the window driven by a WebDriver server with
// --automation, or the interface over HTTP with --serve.

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "lib/setup.hpp"
#include "shell/paths.hpp"
#include "shell/serve.hpp"
#include "shell/window.hpp"

namespace {

constexpr const char* kUsage = "usage: fenwara [--serve [--port N] | --automation]";

int usage() {
  std::cerr << kUsage << std::endl;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool serve = false;
  bool automation = false;
  std::uint16_t port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << "\n"
                << "  (no option)   the desktop window\n"
                << "  --serve       the interface over HTTP on 127.0.0.1, for a browser, at the address printed\n"
                << "  --port N      with --serve: listen on port N (0, the default, takes a free one)\n"
                << "  --automation  the window, driven by a WebDriver server (WebKitWebDriver)\n";
      return 0;
    }
    if (arg == "--serve") {
      serve = true;
    } else if (arg == "--automation") {
      automation = true;
    } else if (arg == "--port" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || end != value.data() + value.size()) return usage();
    } else {
      return usage();
    }
  }
  if (serve && automation) return usage();
  if (!serve)
    return fw::shell::run_window(automation ? fw::shell::WindowMode::Automation : fw::shell::WindowMode::Desktop);

  // SIGINT or SIGTERM during the start-up stops the program once it is up,
  // not midway through opening the database.
  fw::shell::catch_stop_signals();
  auto state = fw::setup_app(fw::shell::platform_folders());
  if (!state) fw::fatal_stop("Failed to setup app: error encountered during setup hook: " + state.error());
  fw::run_daily_backup(**state);
  const int code = fw::shell::run_serve(**state, port);
  // Closing the last connection folds the database's log back into fenwara.db.
  state->reset();
  return code;
}
