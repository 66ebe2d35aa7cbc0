#include "shell/window.hpp"

#include <iostream>

namespace fw::shell {

int run_window() {
  std::cerr << "Erreur au démarrage de l'application: la fenêtre n'est pas disponible, utilisez --serve" << std::endl;
  return 101;
}

}  // namespace fw::shell
