// The desktop shell: one GTK window with a WebKit view that shows the
// compiled-in page, carries the page's commands to the dispatcher and serves
// the two native file dialogs.
#pragma once

#include <functional>
#include <memory>
#include <map>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "commands/dispatcher.h"
#include "shells/app_config.h"

namespace corvane::desktop {

// Answers a request once, now or later (a dialog answers when it closes).
class Responder {
 public:
  Responder(WebKitScriptMessageReply* reply, JSCContext* context);
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  void answer(const commands::CommandAnswer& answer);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

using ShellCommand = std::function<void(GtkWindow* parent, std::string_view name, std::string_view arguments_json,
                                        std::unique_ptr<Responder> responder)>;
using CommandHandler = std::function<commands::CommandAnswer(std::string_view name, std::string_view arguments_json)>;

// What the start-up assembles before the application exists.
struct ShellBuilder {
  std::map<std::string, ShellCommand, std::less<>> shell_commands;
  CommandHandler dispatcher;
};

// The native open and save dialogs, registered as shell commands.
void register_dialogs(ShellBuilder& builder);

// The whole process: returns the exit status.
int run();

// Test-only: when CORVANE_STUDIO_TEST_PROBE names a file, the page's frame,
// command round trips and lock-down are checked once the page has loaded and
// the findings written to that file; SIGUSR2 then shows the save and open
// dialogs (answers in FILE.dialogs), SIGHUP has the page send a probe_hold and
// invert its colours once it holds the command thread, a second SIGHUP lets it
// go (answer in FILE.busy), and SIGUSR1 closes the window as a user would
// while a probe_hold holds the command thread and three writes of files
// queued-N.txt beside FILE wait behind it, then lets the hold go.
// Once the first findings are written, the page also works through the long
// tables with keys the test presses (findings in FILE.keys).
// With CORVANE_STUDIO_TEST_SAVE naming a source file, the page instead saves
// an import of it and the window is closed while that save is under way.
void install_test_probe(WebKitWebView* view, GtkWindow* window);

// Test-only, with the probe: the command "probe_sleep" {ms} holds the command
// thread that long and "probe_hold" until it is let go, so that the probe can
// look at the window meanwhile. Other names reach `inner`.
CommandHandler with_probe_commands(CommandHandler inner);

}  // namespace corvane::desktop
