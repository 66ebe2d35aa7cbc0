#include <iostream>

#include "shell/window.hpp"

namespace fw::shell {

int run_window(WindowMode) {
  std::cerr << "Erreur au démarrage de l'application: this build has no window, use --serve" << std::endl;
  return 101;
}

}  // namespace fw::shell
