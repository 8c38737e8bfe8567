/*
 * Carries each command from the main thread to one worker thread and its answer back. A submitted
 * job waits in a queue, the worker runs the handler on it and moves it to a second queue, and a
 * GLib main-loop source then replies. One mutex guards both queues, the stop flag and the source
 * id, but is released while a handler or responder runs.
 */
#include "shells/desktop/command_worker.h"

#include <cstring>
#include <new>

#include "base/json.h"

namespace corvane::desktop {

struct CommandWorker::Job {
  std::string name;
  RequestText text;
  std::string_view arguments_json;  // in `text`
  std::unique_ptr<Responder> responder;
  commands::CommandAnswer answer;
};

CommandWorker::CommandWorker(CommandHandler handler) : handler_(std::move(handler)) {}

Result<std::unique_ptr<CommandWorker>> CommandWorker::start(CommandHandler handler, std::size_t stack_size) {
  std::unique_ptr<CommandWorker> worker(new CommandWorker(std::move(handler)));
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  if (rc == 0) rc = pthread_create(&worker->thread_, &attr, &CommandWorker::thread_main, worker.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(std::strerror(rc));
  worker->started_ = true;
  return worker;
}

CommandWorker::~CommandWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (started_) pthread_join(thread_, nullptr);
  // After the join no new source can appear. One still pending would call into a destroyed worker,
  // so it is removed and its jobs are answered below.
  if (answer_source_ != 0) g_source_remove(answer_source_);
  answer_finished();
}

void CommandWorker::submit(std::string name, RequestText text, std::string_view arguments_json,
                           std::unique_ptr<Responder> responder) {
  auto job =
      std::make_unique<Job>(Job{std::move(name), std::move(text), arguments_json, std::move(responder), {}});
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void* CommandWorker::thread_main(void* self) {
  static_cast<CommandWorker*>(self)->serve();
  return nullptr;
}

void CommandWorker::serve() {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      // Stopping alone does not end the loop; the queue must be empty too.
      if (waiting_.empty()) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // An exception must not end the thread, and with it the process.
    try {
      job->answer = handler_(job->name, job->arguments_json);
    } catch (const std::bad_alloc&) {
      job->answer = commands::CommandAnswer{false, json_string(commands::kOutOfMemory)};
    } catch (...) {
      job->answer = commands::CommandAnswer{false, json_string(commands::kUnexpectedFailure)};
    }
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
    // One source serves several jobs: if three finish before the main loop runs it, the last two
    // find the id set and only queue. Adding it under the lock stores the id before
    // on_answers_ready can clear it.
    if (answer_source_ == 0) {
      answer_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &CommandWorker::on_answers_ready, this, nullptr);
    }
  }
}

gboolean CommandWorker::on_answers_ready(gpointer self) {
  auto* worker = static_cast<CommandWorker*>(self);
  {
    std::lock_guard lock(worker->mutex_);
    // Cleared before the queue is emptied, so a job finishing in between schedules another call
    // instead of being left unanswered.
    worker->answer_source_ = 0;
  }
  worker->answer_finished();
  return G_SOURCE_REMOVE;
}

void CommandWorker::answer_finished() {
  std::deque<std::unique_ptr<Job>> ready;
  {
    std::lock_guard lock(mutex_);
    ready.swap(finished_);
  }
  for (auto& job : ready) job->responder->answer(job->answer);
}

}  // namespace corvane::desktop
