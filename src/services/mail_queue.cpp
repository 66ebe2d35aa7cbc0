/*
 * Numbers the mail commands from 1 as they queue and keeps, under one mutex, the running turn and
 * the last silent server.
 */
#include "services/mail_queue.hpp"

#include <fmt/format.h>

namespace fw {

namespace {

std::string server_key(std::string_view server, std::uint16_t port) { return fmt::format("{}:{}", server, port); }

}  // namespace

std::uint64_t MailQueue::enter() {
  std::lock_guard lock(mutex_);
  return ++entered_;
}

void MailQueue::start(std::uint64_t turn) {
  std::lock_guard lock(mutex_);
  running_ = turn;
}

void MailQueue::end() {
  std::lock_guard lock(mutex_);
  running_.reset();
}

void MailQueue::found_silent(std::string_view server, std::uint16_t port) {
  std::lock_guard lock(mutex_);
  silent_server_ = server_key(server, port);
  silent_up_to_ = entered_;
}

bool MailQueue::silent_while_waiting(std::string_view server, std::uint16_t port) const {
  std::lock_guard lock(mutex_);
  // If three turns had entered when the server was found silent, turns 1 to 3 get true for it and
  // turn 4 false.
  return running_ && *running_ <= silent_up_to_ && silent_server_ == server_key(server, port);
}

}  // namespace fw
