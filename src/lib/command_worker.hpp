#pragma once
// Commands run one at a time, in arrival order, on one worker thread; those
// that talk to a remote server (sending e-mail) are handed, in their turn, to
// a second thread, so that every other command answers while they wait on the
// network. They take the connection's lock only for their reads and writes.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "lib/command_table.hpp"
#include "services/app_state.hpp"

namespace fw {

class CommandWorker {
 public:
  using Done = std::function<void(CommandResult)>;
  using Runner = std::function<CommandResult(const std::string& name, const std::string& args)>;
  using Apart = std::function<bool(std::string_view name)>;

  // Runs every call through `run`, by default the dispatcher; `apart` tells
  // the calls to run on the second thread, by default those the command table marks.
  explicit CommandWorker(AppState* state, Runner run = {}, Apart apart = {});
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Queues a call; `done` runs on a worker thread with the answer.
  void submit(std::string name, std::string args, Done done);

  // Queues a call and waits for its answer.
  CommandResult call(std::string name, std::string args);

  // Queues work of the program's own, run in turn with the calls.
  void post(std::function<void()> task);

 private:
  struct Job {
    std::string name;
    std::string args;
    Done done;
    std::function<void()> task;  // set instead of a call
    std::uint64_t turn = 0;      // on the second thread, its place in the mail queue
  };
  void loop();
  void apart_loop();
  void run_call(Job& job);

  AppState* state_;
  Runner run_;
  Apart apart_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable apart_ready_;
  std::deque<Job> jobs_;
  // Calls handed over by the first thread once their turn came, so that
  // whatever came before them (the start-up among it) has run.
  std::deque<Job> apart_jobs_;
  bool stopping_ = false;
  bool apart_stopping_ = false;
  std::thread thread_;
  std::thread apart_thread_;
};

}  // namespace fw
