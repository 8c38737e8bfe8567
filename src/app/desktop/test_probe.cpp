// Test-only hook of the desktop program (see install_test_probe). It adds no
// file to the page: the probe runs as a script call from the native side.
#include <glib-unix.h>

#include <csignal>
#include <string>

#include "app/desktop/shell.h"
#include "app/json.h"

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
for (let i = 0; i < 400 && !document.querySelector('.sidebar'); i++) await new Promise((r) => setTimeout(r, 25));
const resolved = await send('get_title_matching', {});
const refused = await send('set_title_matching', { level: 9 });
const unknown = await send('no_such_command', {});
let fetchFailed = false;
try { await fetch('http://127.0.0.1:9/probe'); } catch (e) { fetchFailed = true; }
// The page must stay where it is: no second window, no leaving its origin,
// no reload. Had any of these gone through, this script would be gone too.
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
  resolved, refused, unknown, fetchFailed, violations,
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
};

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

void on_probe_done(GObject* source, GAsyncResult* result, gpointer data) {
  write_result(static_cast<Probe*>(data)->output, source, result);
}

gboolean on_dialogs_signal(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  char* folder = g_path_get_dirname(probe->output.c_str());
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "folder", "s", folder);
  g_free(folder);
  webkit_web_view_call_async_javascript_function(probe->view, kDialogProbe, -1, g_variant_dict_end(&args), nullptr,
                                                 nullptr, nullptr, on_dialogs_done, probe);
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (event != WEBKIT_LOAD_FINISHED || probe->started) return;
  probe->started = true;
  webkit_web_view_call_async_javascript_function(view, kProbe, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_probe_done, probe);
}

gboolean on_close_signal(gpointer data) {
  gtk_window_close(static_cast<Probe*>(data)->window);
  return G_SOURCE_REMOVE;
}

}  // namespace

void install_test_probe(WebKitWebView* view, GtkWindow* window) {
  auto* probe = new Probe{g_getenv("CORVANE_STUDIO_TEST_PROBE"), window, view};  // lives as long as the process
  // The page's console goes to standard output, so a failing test shows why.
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), probe);
  g_unix_signal_add(SIGUSR2, on_dialogs_signal, probe);
  g_unix_signal_add(SIGUSR1, on_close_signal, probe);
}

}  // namespace corvane::desktop
