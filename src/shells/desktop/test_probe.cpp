// Test-only hook of the desktop program (see install_test_probe and
// with_probe_commands). It adds no file to the page: the probe runs as a
// script call from the native side.
#include <glib-unix.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "base/json.h"
#include "shells/desktop/shell.h"

namespace corvane::desktop {

namespace {

// Waits for the frame, sends two commands through the same channel the page
// uses (one answered, one refused), and tries a connection that the page's
// policy must block.
constexpr const char* kProbe = R"JS(
const violations = [];
document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
const send = (name, args) =>
  window.webkit.messageHandlers.invoke.postMessage(JSON.stringify([name, JSON.stringify(args)])).then((t) => JSON.parse(t));
await new Promise((done) => {
  const look = () => (document.querySelector('.sidebar') ? done() : setTimeout(look, 25));
  look();
});
const resolved = await send('get_title_matching', {});
const refused = await send('set_title_matching', { level: 9 });
const unknown = await send('no_such_command', {});
// While a command holds the command thread, the window answers a request of
// its own; the commands sent meanwhile wait their turn and run in the order
// they were sent. The held command goes only once the page has its own
// answer, so "first" needs no clock.
const order = [];
let heldAnswered = false;
const hold = send('probe_hold', {}).then((a) => ((heldAnswered = true), order.push('hold'), a));
const setLevel = send('set_title_matching', { level: 0 }).then((a) => (order.push('set'), a));
const getLevel = send('get_title_matching', {}).then((a) => (order.push('get'), a));
const own = await send('plugin:probe|nothing', {});
const ownFirst = !heldAnswered;
window.webkit.messageHandlers.probe.postMessage('release');
const busy = { own, ownFirst, held: await hold, set: await setLevel, levelAfter: await getLevel, order };
await send('set_title_matching', { level: 1 });
let fetchFailed = false;
try { await fetch('http://127.0.0.1:9/probe'); } catch (e) { fetchFailed = true; }
// The page must stay where it is: no second window, no leaving its origin,
// no reload. Had any of these gone through, this script would be gone too.
// A refused navigation leaves nothing to wait for: the pauses only give a
// wrong one time to happen, so a slow machine can at worst miss a fault here,
// never fail a sound window.
window.__corvaneProbe = 1;
const popup = window.open('corvane://app/index.html');
location.href = 'file:///';
await new Promise((r) => setTimeout(r, 300));
location.reload();
await new Promise((r) => setTimeout(r, 300));
const stayed = window.__corvaneProbe === 1 && location.href === 'corvane://app/index.html';
return JSON.stringify({
  popupOpened: popup !== null, stayed,
  title: document.title,
  frame: !!document.querySelector('.sidebar'),
  tabs: Array.from(document.querySelectorAll('[role=tab]'), (t) => t.textContent),
  resolved, refused, unknown, fetchFailed, violations, busy,
  innerWidth: window.innerWidth, innerHeight: window.innerHeight,
});
)JS";

// Second step: the two native dialogs, answered by the test through the
// keyboard. The save proposes a name without extension in the test's folder;
// the open starts in that folder.
constexpr const char* kDialogProbe = R"JS(
const send = (name, args) =>
  window.webkit.messageHandlers.invoke.postMessage(JSON.stringify([name, JSON.stringify(args)])).then((t) => JSON.parse(t));
const save = await send('plugin:dialog|save', { options: {
  title: 'Probe save', defaultPath: folder + '/figure', filters: [{ name: 'PNG image', extensions: ['png'] }] } });
const open = await send('plugin:dialog|open', { options: {
  multiple: true, title: 'Probe open', defaultPath: folder, filters: [{ name: 'Tables', extensions: ['csv'] }] } });
return JSON.stringify({ save, open });
)JS";

struct Probe {
  std::string output;
  GtkWindow* window;
  WebKitWebView* view;
  bool started = false;
  bool busy_under_way = false;
  bool close_hold_started = false;
  bool close_writes_delivered = false;
};

Probe* g_probe = nullptr;  // set once, before the page loads

// What the main loop does once the next probe command has started on the
// command thread: the steps that race a running command act on that event.
// Main thread only.
void (*g_on_command_started)(Probe*) = nullptr;

gboolean run_started_step(gpointer) {
  if (auto* step = std::exchange(g_on_command_started, nullptr)) step(g_probe);
  return G_SOURCE_REMOVE;
}

void command_started() { g_idle_add(run_started_step, nullptr); }

// probe_hold keeps the command thread until the page or the test lets it go;
// each release lets one hold go, whether it comes before the hold starts or
// after. A hold nobody releases gives up after five minutes, longer than
// any wait of the test, so that a broken window fails its test instead of
// hanging it.
std::mutex g_hold_mutex;
std::condition_variable g_hold_released;
std::uint64_t g_holds = 0;
std::uint64_t g_releases = 0;

// Each step of a hold is written to the error output, so that a window test
// that fails on a busy machine shows how far the hold got.
void release_hold() {
  std::uint64_t releases = 0;
  {
    std::lock_guard lock(g_hold_mutex);
    releases = ++g_releases;
  }
  g_printerr("probe: release %" G_GUINT64_FORMAT "\n", static_cast<guint64>(releases));
  g_hold_released.notify_all();
}

commands::CommandAnswer probe_hold() {
  std::unique_lock lock(g_hold_mutex);
  const std::uint64_t mine = ++g_holds;
  g_printerr("probe: hold %" G_GUINT64_FORMAT " started\n", static_cast<guint64>(mine));
  command_started();
  if (!g_hold_released.wait_for(lock, std::chrono::minutes(5), [&] { return g_releases >= mine; })) {
    g_printerr("probe: hold %" G_GUINT64_FORMAT " never released\n", static_cast<guint64>(mine));
    return commands::CommandAnswer{false, json_string("The hold was never released.")};
  }
  g_printerr("probe: hold %" G_GUINT64_FORMAT " let go\n", static_cast<guint64>(mine));
  return commands::CommandAnswer{true, json_string("released")};
}

void write_result(const std::string& path, GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  std::string text;
  if (value) {
    char* s = jsc_value_to_string(value);
    text = s ? s : "";
    g_free(s);
    g_object_unref(value);
  } else {
    text = std::string("{\"probeError\":") + json_string(error ? error->message : "unknown") + "}";
    g_clear_error(&error);
  }
  g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

void on_dialogs_done(GObject* source, GAsyncResult* result, gpointer data) {
  write_result(static_cast<Probe*>(data)->output + ".dialogs", source, result);
}

void start_keyboard_probe(Probe* probe);

void on_probe_done(GObject* source, GAsyncResult* result, gpointer data) {
  write_result(static_cast<Probe*>(data)->output, source, result);
  start_keyboard_probe(static_cast<Probe*>(data));
}

// Runs a probe script in the page with `folder`, the probe file's folder, as
// its argument, for the files the script writes there.
void run_with_folder(Probe* probe, const char* script, GAsyncReadyCallback done) {
  char* folder = g_path_get_dirname(probe->output.c_str());
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "folder", "s", folder);
  g_free(folder);
  webkit_web_view_call_async_javascript_function(probe->view, script, -1, g_variant_dict_end(&args), nullptr, nullptr,
                                                 nullptr, done, probe);
}

gboolean on_dialogs_signal(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  run_with_folder(probe, kDialogProbe, on_dialogs_done);
  return G_SOURCE_REMOVE;
}

// Instead of the checks above, when CORVANE_STUDIO_TEST_SAVE names a source
// file: an import of it is saved as FOLDER/closing.corvane (FOLDER that of
// the probe's file), and the window is closed as a user would once the save
// is seen under way. What the page saw by then goes to FILE.save.
constexpr const char* kSaveProbe = R"JS(
const send = (name, args) =>
  window.webkit.messageHandlers.invoke.postMessage(JSON.stringify([name, JSON.stringify(args)])).then((t) => JSON.parse(t));
let answered = false;
send('commit_import_many', { sourcePaths: [source], projectPath: folder + '/closing.corvane', mapping: null })
  .then(() => { answered = true; });
let progress = null;
while (!answered && !(progress && progress.records > 0)) {
  progress = (await send('plugin:progress|read', {})).ok;
  if (!(progress && progress.records > 0)) await new Promise((r) => setTimeout(r, 20));
}
return JSON.stringify({ answeredBeforeClose: answered, progress });
)JS";

void on_save_seen(GObject* source, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  write_result(probe->output + ".save", source, result);
  gtk_window_close(probe->window);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (event != WEBKIT_LOAD_FINISHED || probe->started) return;
  probe->started = true;
  if (const char* source = g_getenv("CORVANE_STUDIO_TEST_SAVE")) {
    char* folder = g_path_get_dirname(probe->output.c_str());
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "folder", "s", folder);
    g_variant_dict_insert(&args, "source", "s", source);
    g_free(folder);
    webkit_web_view_call_async_javascript_function(view, kSaveProbe, -1, g_variant_dict_end(&args), nullptr, nullptr,
                                                   nullptr, on_save_seen, probe);
    return;
  }
  webkit_web_view_call_async_javascript_function(view, kProbe, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_probe_done, probe);
}

// Third step: a command holds the command thread; once it has started, the
// page turns its colours around, for the test to see the window draw that
// while the command still runs. The test's second SIGHUP lets the command go;
// its answer goes to FILE.busy.
constexpr const char* kBusyProbe = R"JS(
const answer = await window.webkit.messageHandlers.invoke.postMessage(JSON.stringify(['probe_hold', '{}']));
document.body.style.filter = '';
return answer;
)JS";

void on_busy_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  g_printerr("probe: the held command's answer reached the page\n");
  probe->busy_under_way = false;
  write_result(probe->output + ".busy", source, result);
}

void invert_page(Probe* probe) {
  webkit_web_view_call_async_javascript_function(probe->view, "document.body.style.filter = 'invert(1)'; return 1;",
                                                 -1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean on_busy_signal(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (probe->busy_under_way) {
    release_hold();
    return G_SOURCE_CONTINUE;
  }
  g_printerr("probe: the busy step starts\n");
  probe->busy_under_way = true;
  g_on_command_started = invert_page;
  webkit_web_view_call_async_javascript_function(probe->view, kBusyProbe, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_busy_done, probe);
  return G_SOURCE_CONTINUE;
}

// Keyboard step, once the first probe has answered: the long tables read by
// the keyboard in this engine. The test saved a project of sixty papers, each
// in a journal of its own, screened once, and put it on the recent list. The
// page opens it and, for each round, puts the focus where the round starts
// and leaves FILE.keys-ROUND; the test then presses the round's keys for
// real. The page counts the key releases, notes where the focus is after
// each, waits for the scrolled box to show its last row, and goes on; the
// findings go to FILE.keys.
constexpr const char* kKeyboardProbe = R"JS(
const send = (name, args) =>
  window.webkit.messageHandlers.invoke.postMessage(JSON.stringify([name, JSON.stringify(args)])).then((t) => JSON.parse(t));
const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
// The limit only keeps a fault from hanging the test; each wait ends at its event.
const until = async (test, ms = 120000) => {
  for (const end = performance.now() + ms; performance.now() < end && !test(); ) await frame();
  return !!test();
};
const tab = (name) => Array.from(document.querySelectorAll('[role=tab]')).find((t) => t.textContent.startsWith(name));
// The row seen whole inside its scrolling box.
const seen = (box, row) => {
  const r = box && box.querySelector(`tr[aria-rowindex="${row}"]`);
  if (!r) return false;
  const a = r.getBoundingClientRect(), b = box.getBoundingClientRect();
  return a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;
};
const focusedText = () => {
  const e = document.activeElement;
  if (!e || e === document.body) return 'body';
  return (e.getAttribute('aria-label') || e.querySelector('strong')?.textContent || e.textContent || '').trim().slice(0, 40);
};
// One round: the focus on `start`, the marker for the test, then `keys`
// releases of keys other than Shift and its kind, and what `look` finds after
// each (where the focus went).
const round = async (name, start, keys, look = focusedText) => {
  const after = [];
  const note = (e) => ['Shift', 'Control', 'Alt', 'Meta'].includes(e.key) || after.push(look());
  document.addEventListener('keyup', note, true);
  start.focus();
  await send('write_text_file', { path: `${output}.keys-${name}`, contents: name });
  await until(() => after.length >= keys);
  document.removeEventListener('keyup', note, true);
  return after;
};
const found = {};
document.querySelector('.switcher').click();
await until(() => document.querySelector('.recent-main'));
document.querySelector('.recent-main').click();
found.opened = await until(() => !!tab('Papers') && !!tab('Papers').querySelector('.tab-badge'));

// Tab from the sort select reaches the papers box; Page Down scrolls it to
// the last row of the page.
tab('Papers').click();
await until(() => document.querySelector('.papers-page .table-scroll tr[data-index]'));
const papers = document.querySelector('.papers-page .table-scroll');
found.papersKeys = await round('papers', document.querySelector('.papers-page select[aria-label="Sort"]'), 16);
found.papersEnd = await until(() => seen(papers, 51));
found.papersFocused = document.activeElement === papers;

// Shift+Tab from the sheet tabs reaches the last journal, then the one above.
tab('Journals').click();
await until(() => document.querySelector('.journals-table .row-toggle'));
found.journalsKeys = await round('journals', tab('Journals'), 2);

// The decisions box, after the export button, the same way.
document.querySelector('.results-toggle').click();
await until(() => document.querySelector('.decisions-scroll tr[data-index]'));
const exportButton = Array.from(document.querySelectorAll('.quality-decisions-tools button')).find((b) =>
  b.textContent.startsWith('Export'));
const decisions = document.querySelector('.decisions-scroll');
found.decisionsKeys = await round('decisions', exportButton, 16);
found.decisionsEnd = await until(() => seen(decisions, 61));
found.decisionsFocused = document.activeElement === decisions;

// Down on the title-matching select only shows the next level, to be applied
// with Enter; Tab leaves it without a change (Enter itself reopens the
// project, which is not wanted here).
const level = document.querySelector('.matching-select select');
found.levelKeys = await round('level', level, 2, () => `${level.value}: ${document.querySelector('.matching-hint')?.textContent}`);
found.levelAfter = await send('get_title_matching', {});
found.levelStayed = tab('Journals').getAttribute('aria-selected') === 'true';
return JSON.stringify(found);
)JS";

void on_keyboard_done(GObject* source, GAsyncResult* result, gpointer data) {
  write_result(static_cast<Probe*>(data)->output + ".keys", source, result);
}

void start_keyboard_probe(Probe* probe) {
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "output", "s", probe->output.c_str());
  webkit_web_view_call_async_javascript_function(probe->view, kKeyboardProbe, -1, g_variant_dict_end(&args), nullptr,
                                                 nullptr, nullptr, on_keyboard_done, probe);
}

// Last step: a command holds the command thread, and the page sends three
// file writes behind it. Once the hold has started and the page's own
// request, sent after the writes, has been answered (so all of them have
// reached the window), the window is closed as a user would close it, and only
// then is the hold let go: the close always falls while a command is under
// way. The writes are for the test to find once the program has ended; as the
// commands run in order, finding them also shows that the held one finished.
constexpr const char* kCloseProbe = R"JS(
const send = (name, args) =>
  window.webkit.messageHandlers.invoke.postMessage(JSON.stringify([name, JSON.stringify(args)]));
send('probe_hold', {});
for (let i = 1; i <= 3; i++) send('write_text_file', { path: folder + '/queued-' + i + '.txt', contents: 'queued ' + i });
await send('plugin:probe|nothing', {});
return 1;
)JS";

void close_when_ready(Probe* probe) {
  if (!probe->close_hold_started || !probe->close_writes_delivered) return;
  gtk_window_close(probe->window);
  release_hold();
}

void on_close_hold_started(Probe* probe) {
  probe->close_hold_started = true;
  close_when_ready(probe);
}

void on_writes_delivered(GObject* source, GAsyncResult* result, gpointer data) {
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (value) g_object_unref(value);
  auto* probe = static_cast<Probe*>(data);
  probe->close_writes_delivered = true;
  close_when_ready(probe);
}

gboolean on_close_signal(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  probe->close_hold_started = false;
  probe->close_writes_delivered = false;
  g_on_command_started = on_close_hold_started;
  run_with_folder(probe, kCloseProbe, on_writes_delivered);
  return G_SOURCE_REMOVE;
}

// The page lets its held command go through a message channel of its own:
// the command channel is what the hold keeps busy.
void on_probe_message(WebKitUserContentManager*, JSCValue*, gpointer) { release_hold(); }

}  // namespace

void install_test_probe(WebKitWebView* view, GtkWindow* window) {
  g_probe = new Probe{g_getenv("CORVANE_STUDIO_TEST_PROBE"), window, view};  // lives as long as the process
  // The page's console goes to standard output, so a failing test shows why.
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(content, "probe");
  g_signal_connect(content, "script-message-received::probe", G_CALLBACK(on_probe_message), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), g_probe);
  g_unix_signal_add(SIGUSR2, on_dialogs_signal, g_probe);
  g_unix_signal_add(SIGUSR1, on_close_signal, g_probe);
  g_unix_signal_add(SIGHUP, on_busy_signal, g_probe);
}

CommandHandler with_probe_commands(CommandHandler inner) {
  return [inner = std::move(inner)](std::string_view name, std::string_view arguments_json) {
    if (name == "probe_hold") return probe_hold();
    return inner(name, arguments_json);
  };
}

}  // namespace corvane::desktop
