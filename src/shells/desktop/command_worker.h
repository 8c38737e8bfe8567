// The page's commands run on one thread of their own, so that the window
// keeps drawing and taking input while a long one (a commit, a screening run,
// a large export) works. They still run one at a time, in the order the page
// sent them, and each answer is handed back on the main thread, where WebKit
// wants its replies, in that same order.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <glib.h>

#include "base/result.h"
#include "shells/desktop/shell.h"

namespace corvane::desktop {

// A request's text as WebKit handed it over.
struct GFree {
  void operator()(char* text) const noexcept { g_free(text); }
};
using RequestText = std::unique_ptr<char, GFree>;

class CommandWorker {
 public:
  // Starts the thread, with the given stack; the failure is the system's
  // description of why it could not be created.
  static Result<std::unique_ptr<CommandWorker>> start(CommandHandler handler, std::size_t stack_size);

  // Lets the command under way finish and runs every command still waiting,
  // in order, then ends the thread: a change the page sent is made even when
  // the window closed before its turn came. Their answers reach no page: it
  // is gone.
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Main thread only. `arguments_json` views `text`, which the command keeps
  // until it has run.
  void submit(std::string name, RequestText text, std::string_view arguments_json,
              std::unique_ptr<Responder> responder);

 private:
  struct Job;

  explicit CommandWorker(CommandHandler handler);
  static void* thread_main(void* self);
  void serve();
  static gboolean on_answers_ready(gpointer self);
  void answer_finished();

  CommandHandler handler_;
  pthread_t thread_{};
  bool started_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  // Jobs pass from waiting to finished and are only ever destroyed on the
  // main thread: a responder must not touch WebKit from another one.
  std::deque<std::unique_ptr<Job>> waiting_;
  std::deque<std::unique_ptr<Job>> finished_;
  guint answer_source_ = 0;  // the main loop's pending call to answer the finished jobs
  bool stopping_ = false;
};

}  // namespace corvane::desktop
