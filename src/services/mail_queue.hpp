#pragma once
// The mail commands run one after another on their own thread (see
// lib/command_worker), each with its turn, numbered as they were queued. A
// mail server that fails to connect or to answer in time is remembered with
// the turns then waiting, so that a batch among them does not wait on it
// again; a command queued after that tries it afresh.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

class MailQueue {
 public:
  // The worker's side: a command enters the queue (its turn), starts, ends.
  std::uint64_t enter();
  void start(std::uint64_t turn);
  void end();

  // The commands' side. A call outside the worker's turns (a test, a
  // direct call) never finds the server silent.
  void found_silent(std::string_view server, std::uint16_t port);
  bool silent_while_waiting(std::string_view server, std::uint16_t port) const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t entered_ = 0;
  std::optional<std::uint64_t> running_;
  // The last server found silent, and the last turn queued at that moment.
  std::string silent_server_;
  std::uint64_t silent_up_to_ = 0;
};

}  // namespace fw
