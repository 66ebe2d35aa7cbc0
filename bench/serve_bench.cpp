// One command over `fenwara --serve` on a kept-alive connection, against the
// direct handler call in this process.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "commands/owners.hpp"

namespace {

namespace fs = std::filesystem;

// The real program serving on a free port of its own data folder; stopped
// when the benchmark process ends.
struct ServedProgram {
  pid_t pid = -1;
  int port = 0;
  std::string token;

  ServedProgram() {
    const fs::path home = fw::bench::fresh_folder("fenwara-bench-serve");
    const std::string env_home = "HOME=" + home.string();
    const std::string env_data = "XDG_DATA_HOME=" + (home / "data").string();
    const std::string env_config = "XDG_CONFIG_HOME=" + (home / "config").string();
    // The vector holds bare pointers, so the three strings above must live until posix_spawn
    // returns. The list replaces the inherited environment, and the child sees just these three
    // variables.
    std::vector<char*> envp = {const_cast<char*>(env_home.c_str()), const_cast<char*>(env_data.c_str()),
                               const_cast<char*>(env_config.c_str()), nullptr};
    int out[2];
    if (::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, which is how its start line
    // reaches this process.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = FW_FENWARA_BINARY;
    std::vector<char*> argv = {program.data(), const_cast<char*>("--serve"), const_cast<char*>("--port"),
                               const_cast<char*>("0"), nullptr};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // "Fenwara: http://127.0.0.1:<port>/?token=<token>"
    std::string line;
    // Reading byte by byte stops exactly at the newline. If the child exits without printing one,
    // the read returns 0, because the parent has closed its own write end, and the checks below
    // report what came.
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    const auto colon = line.rfind(':');
    const auto token_at = line.find("token=");
    if (colon == std::string::npos || token_at == std::string::npos) {
      std::fprintf(stderr, "fenwara --serve did not start: %s\n", line.c_str());
      std::abort();
    }
    port = std::stoi(line.substr(colon + 1));
    token = line.substr(token_at + 6);
  }
  ~ServedProgram() {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
};

ServedProgram& served() {
  // Started on the first call and then shared, because the library may call a benchmark function
  // several times while it settles the iteration count.
  static ServedProgram program;
  return program;
}

void BM_ServeListOwners(benchmark::State& state) {
  auto& program = served();
  // Made outside the timed loop, so that the iterations can share one connection.
  httplib::Client client("127.0.0.1", program.port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as a browser does
  const httplib::Headers headers = {{"X-Fenwara-Token", program.token}};
  for (auto _ : state) {
    auto answer = client.Post("/invoke/list_owners", headers, "{}", "application/json");
    // A failed request gives an empty result, so this must be tested before the status is read.
    if (!answer || answer->status != 200) {
      state.SkipWithError("no answer");
      break;
    }
  }
}

fw::AppState& direct_state() {
  // Opened once, on a folder apart from the served program's.
  static const auto state = [] {
    const fs::path folder = fw::bench::fresh_folder("fenwara-bench-serve-direct");
    return fw::bench::open_bench_state(folder, folder);
  }();
  return *state;
}

void BM_DirectListOwnersAlone(benchmark::State& state) {
  auto& app = direct_state();
  for (auto _ : state) {
    auto result = fw::list_owners(app);
    benchmark::DoNotOptimize(result);
  }
}

// The served work runs in another process, whose processor time is not counted here, so wall time
// is compared. UseRealTime also adds the "/real_time" suffix that the ratio's names below need.
BENCHMARK(BM_ServeListOwners)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DirectListOwnersAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

FW_BENCH_RATIO(serve, "list_owners over --serve, kept-alive connection / direct call", "BM_ServeListOwners/real_time",
               "BM_DirectListOwnersAlone/real_time");

}  // namespace
