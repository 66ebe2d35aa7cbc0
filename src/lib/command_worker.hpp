#pragma once
// Commands run one at a time, in arrival order, on one worker thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "lib/command_table.hpp"
#include "services/app_state.hpp"

namespace fw {

class CommandWorker {
 public:
  using Done = std::function<void(CommandResult)>;
  using Runner = std::function<CommandResult(const std::string& name, const std::string& args)>;

  // Runs every call through `run`, by default the dispatcher.
  explicit CommandWorker(AppState* state, Runner run = {});
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Queues a call; `done` runs on the worker thread with the answer.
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
  };
  void loop();

  AppState* state_;
  Runner run_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace fw
