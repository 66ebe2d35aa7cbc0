/*
 * Prints on standard error that there is no window, then returns 101.
 */
#include <iostream>

#include "shell/texts.hpp"
#include "shell/window.hpp"

namespace fw::shell {

int run_window(WindowMode) {
  std::cerr << start_failed_text("this build has no window, use --serve") << std::endl;
  return 101;
}

}  // namespace fw::shell
