/*
 * Runs queued calls and posted tasks on two threads that share one mutex. Everything enters jobs_;
 * the first thread takes the front entry and either runs it or moves it to apart_jobs_ for the
 * second. Both threads pass calls to run_call, which delivers the answer through done. On
 * destruction each thread empties its deque before it ends.
 */
#include "lib/command_worker.hpp"

#include <future>

#include "lib/dispatcher.hpp"

namespace fw {

CommandWorker::CommandWorker(AppState* state, Runner run, Apart apart)
    : state_(state),
      run_(std::move(run)),
      apart_(apart ? std::move(apart) : Apart(command_runs_apart)),
      thread_([this] { loop(); }),
      apart_thread_([this] { apart_loop(); }) {}

// The first thread is joined before apart_stopping_ is set: while it drains jobs_ it may still
// hand calls over, and a second thread that had already returned would leave them unanswered.
CommandWorker::~CommandWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  thread_.join();
  // The first thread hands nothing over any more.
  {
    std::lock_guard lock(mutex_);
    apart_stopping_ = true;
  }
  apart_ready_.notify_all();
  apart_thread_.join();
}

void CommandWorker::submit(std::string name, std::string args, Done done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(name), std::move(args), std::move(done), {}});
  }
  ready_.notify_one();
}

void CommandWorker::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{{}, {}, {}, std::move(task)});
  }
  ready_.notify_one();
}

// Blocks until done has set the promise, so it must not be used from a job on the first thread,
// which would wait for itself.
CommandResult CommandWorker::call(std::string name, std::string args) {
  std::promise<CommandResult> answer;
  auto future = answer.get_future();
  submit(std::move(name), std::move(args), [&answer](CommandResult result) { answer.set_value(std::move(result)); });
  return future.get();
}

void CommandWorker::loop() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // The predicate runs with mutex_ held, so it must not submit or post to this worker.
      if (!job.task && apart_(job.name)) {
        // The turn is taken on the first thread, before any later job runs, not when the second
        // thread reaches the call.
        if (state_) job.turn = state_->mail_queue.enter();
        apart_jobs_.push_back(std::move(job));
        apart_ready_.notify_one();
        continue;
      }
    }
    if (job.task) {
      try {
        job.task();
      } catch (...) {  // NOLINT(bugprone-empty-catch): the program's own work ends there, the worker goes on
      }
      continue;
    }
    run_call(job);
  }
}

void CommandWorker::apart_loop() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      apart_ready_.wait(lock, [this] { return apart_stopping_ || !apart_jobs_.empty(); });
      if (apart_jobs_.empty()) return;
      job = std::move(apart_jobs_.front());
      apart_jobs_.pop_front();
    }
    if (state_) state_->mail_queue.start(job.turn);
    run_call(job);
    if (state_) state_->mail_queue.end();
  }
}

void CommandWorker::run_call(Job& job) {
  CommandResult answer;
  // The dispatcher catches what its handlers throw; a runner of the shell's
  // own (its plugin commands) is held to the same rule here.
  try {
    answer = run_ ? run_(job.name, job.args) : invoke_command(state_, job.name, job.args);
  } catch (...) {
    answer = exception_answer(job.name);
  }
  // Outside the try: done must be callable and must not throw, or the exception leaves the thread
  // function and ends the program.
  job.done(std::move(answer));
}

}  // namespace fw
