// Fuzzes the YAML tenant import with raw text: each input is the pasted YAML,
// sent as `yamlContent` through the dispatcher against the sandbox database.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sandbox.hpp"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fw::fuzz::keep_artifacts_here(argc, argv);
  fw::fuzz::Sandbox::get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The page can only send text: bytes that are not UTF-8 arrive replaced.
  const fw::Json args = {{"yamlContent", std::string(reinterpret_cast<const char*>(data), size)}};
  fw::fuzz::Sandbox::get().run("import_yaml_locataire", args.dump(-1, ' ', false, fw::Json::error_handler_t::replace),
                               false);
  return 0;
}
