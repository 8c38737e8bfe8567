#include "shells/desktop/shell.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "shells/assets.h"
#include "shells/desktop/command_worker.h"
#include "shells/shell_ipc.h"

namespace corvane::desktop {

namespace {

constexpr const char* kScheme = "corvane";
constexpr const char* kOrigin = "corvane://app";
constexpr std::size_t kContextStack = 8u * 1024u * 1024u;
constexpr int kStartFailure = 101;

// An import's project goes on the recent list when the page, given the
// answer, registers it. A window closed before then leaves no page to do it,
// so the shell does it on the way out: the project is where the user looks
// for it next time, not seemingly lost.
class SavedProjects {
 public:
  // On the command thread, after each command.
  void note(std::string_view name, std::string_view arguments_json, const commands::CommandAnswer& answer) {
    if (!answer.resolved) return;
    const bool commit = name == "commit_import" || name == "commit_import_many";
    if (!commit && name != "register_recent_project") return;
    auto parsed = parse_json(commit ? std::string_view(answer.json) : arguments_json);
    if (!parsed || !parsed->is_object() || !parsed->contains("projectPath") || !(*parsed)["projectPath"].is_string()) {
      return;
    }
    std::string path = (*parsed)["projectPath"].get<std::string>();
    std::lock_guard lock(mutex_);
    if (commit) {
      unregistered_ = std::move(path);
    } else if (unregistered_ == path) {
      unregistered_.reset();
    }
  }

  std::optional<std::string> unregistered() {
    std::lock_guard lock(mutex_);
    return unregistered_;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> unregistered_;
};

struct Shell {
  ShellBuilder builder;
  AppContext context;
  commands::AppHandle app = commands::default_app_handle();
  std::string csp;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  SavedProjects saved;
  // Last, so that it is ended first, while everything its commands use is
  // still there.
  std::unique_ptr<CommandWorker> worker;
};

bool same_origin(const char* uri) {
  const std::size_t n = std::strlen(kOrigin);
  return uri && std::strncmp(uri, kOrigin, n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

void finish_plain(WebKitURISchemeRequest* request, int status, const char* reason, const std::string& body,
                  const char* mime, const std::string* csp) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, mime);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With headers given, WebKit reads the type from them rather than from
  // the response's own content type.
  soup_message_headers_set_content_type(headers, mime, nullptr);
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Serves the compiled-in files; each is decompressed when it is asked for.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedAsset* asset = same_origin(uri) && path ? find_asset(shell->context.assets, path) : nullptr;
  if (!asset) {
    finish_plain(request, 404, "Not Found", "Not found\n", "text/plain", nullptr);
    return;
  }
  auto plain = decompress_asset(*asset);
  if (!plain) {
    finish_plain(request, 500, "Internal Server Error", plain.error() + "\n", "text/plain", nullptr);
    return;
  }
  // WebKit takes a bare MIME type here; with parameters attached it would not
  // recognise the style sheet as CSS.
  const std::string mime(asset->mime.substr(0, asset->mime.find(';')));
  finish_plain(request, 200, "OK", *plain, mime.c_str(), &shell->csp);
}

// The page may only ever show its own origin: links elsewhere, dropped files
// and script navigation are all refused, and it never opens a second window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(req);
    const bool reload = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD;
    if (!same_origin(uri) || reload) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        webkit_context_menu_remove(menu, item);
        break;
      default:
        break;
    }
  }
  g_list_free(items);
  // A menu left with nothing useful (or only separators) is not shown.
  bool useful = false;
  for (GList* l = webkit_context_menu_get_items(menu); l && !useful; l = l->next) {
    useful = !webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(l->data));
  }
  return useful ? FALSE : TRUE;
}

// Page → back-end. The window answers malformed requests and serves the
// dialogs itself; every command goes to the command thread, which answers
// through the main loop once the command is done.
gboolean on_invoke(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  auto responder = std::make_unique<Responder>(reply, jsc_value_get_context(value));
  // The text is read where it lies and handed on with the command, whose
  // arguments view it: a figure's request is tens of megabytes.
  RequestText text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  std::optional<Result<ShellRequestInPlace>> request;
  if (text) request.emplace(parse_shell_request_in_place(std::span<char>(text.get(), std::strlen(text.get()))));
  if (!request || !*request) {
    responder->answer(commands::CommandAnswer{false, json_string("The request is not a command call.")});
    return TRUE;
  }
  const ShellRequestInPlace& call = request->value();
  if (is_shell_command(call.name)) {
    auto handler = shell->builder.shell_commands.find(call.name);
    if (handler == shell->builder.shell_commands.end() ||
        !capability_admits(shell->context.capability, shell->context.window.label, call.name)) {
      responder->answer(shell_command_refused(call.name));
      return TRUE;
    }
    handler->second(GTK_WINDOW(shell->window), call.name, call.arguments_json, std::move(responder));
    return TRUE;
  }
  shell->worker->submit(call.name, std::move(text), call.arguments_json, std::move(responder));
  return TRUE;
}

// Start-up step 5. Returns a description of the failure, if any.
std::optional<std::string> build_application(Shell& shell) {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return std::string("cannot open display") + (display && *display ? std::string(" ") + display : std::string());
  }
  const WindowConfig& cfg = shell.context.window;

  const WindowIcon& icon = shell.context.icon;
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                                icon.width * 4);
  g_bytes_unref(pixels);
  if (!pixbuf) return std::string("the window icon could not be made");

  WebKitWebContext* web_context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(web_context, kScheme, on_scheme_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke", nullptr)) {
    return std::string("the command channel could not be registered");
  }
  g_signal_connect(content, "script-message-with-reply-received::invoke", G_CALLBACK(on_invoke), &shell);

  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(web_context);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(shell.view);
  webkit_settings_set_enable_developer_extras(settings, cfg.devtools ? TRUE : FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(shell.view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(shell.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);

  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(shell.window);
  gtk_window_set_role(window, cfg.label.c_str());
  gtk_window_set_title(window, cfg.title.c_str());
  gtk_window_set_default_size(window, cfg.width, cfg.height);
  GdkGeometry limits{};
  limits.min_width = cfg.min_width;
  limits.min_height = cfg.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, cfg.resizable ? TRUE : FALSE);
  gtk_window_set_deletable(window, cfg.closable ? TRUE : FALSE);
  gtk_window_set_decorated(window, cfg.decorations ? TRUE : FALSE);
  gtk_window_set_accept_focus(window, cfg.focus ? TRUE : FALSE);
  gtk_window_set_keep_above(window, cfg.always_on_top ? TRUE : FALSE);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));
  g_signal_connect(shell.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  if (g_getenv("CORVANE_STUDIO_TEST_PROBE")) install_test_probe(shell.view, window);
  const std::string page = std::string(kOrigin) + cfg.page;
  webkit_web_view_load_uri(shell.view, page.c_str());
  if (cfg.visible) gtk_widget_show_all(shell.window);
  if (cfg.maximized) gtk_window_maximize(window);
  if (cfg.fullscreen) gtk_window_fullscreen(window);
  return std::nullopt;
}

struct ContextJob {
  std::optional<Result<AppContext>> result;
  std::string crash;
};

void* build_context_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->result.emplace(build_app_context(compiled_assets()));
  } catch (const std::exception& e) {
    job->crash = e.what();
  } catch (...) {
    job->crash = "unknown error";
  }
  return nullptr;
}

}  // namespace

Responder::Responder(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

Responder::~Responder() {
  if (!answered_) answer(commands::CommandAnswer{false, json_string("The request was dropped before it was answered.")});
  webkit_script_message_reply_unref(reply_);
  g_object_unref(context_);
}

void Responder::answer(const commands::CommandAnswer& answer) {
  if (answered_) return;
  answered_ = true;
  const std::string text = encode_shell_answer(answer);
  JSCValue* value = jsc_value_new_string(context_, text.c_str());
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
}

int run() {
  // 1-3: the builder, the native dialogs and the command dispatcher.
  Shell shell;
  register_dialogs(shell.builder);
  shell.builder.shell_commands.emplace(
      std::string(kProgressCommand),
      [](GtkWindow*, std::string_view, std::string_view, std::unique_ptr<Responder> responder) {
        responder->answer(commands::CommandAnswer{true, encode_progress(progress::current())});
      });
  shell.builder.dispatcher = [&shell](std::string_view name, std::string_view args) {
    commands::CommandAnswer answer = commands::dispatch_text(name, args, shell.app);
    shell.saved.note(name, args, answer);
    return answer;
  };
  if (g_getenv("CORVANE_STUDIO_TEST_PROBE")) {
    shell.builder.dispatcher = with_probe_commands(std::move(shell.builder.dispatcher));
  }

  // 4: the configuration is built on its own thread with a large stack, and
  // the main thread waits for it.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  ContextJob job;
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    return kStartFailure;
  }
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    const std::string why = job.result ? job.result->error() : job.crash;
    std::fprintf(stderr, "failed to create the application context: %s\n", why.c_str());
    return kStartFailure;
  }
  shell.context = std::move(job.result->value());
  shell.csp = content_security_policy("'none'");

  // The thread that runs the commands, with the same stack.
  auto worker = CommandWorker::start(shell.builder.dispatcher, kContextStack);
  if (!worker) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", worker.error().c_str());
    return kStartFailure;
  }
  shell.worker = std::move(*worker);

  // 5: the application and its window.
  if (auto failure = build_application(shell)) {
    std::fprintf(stderr, "Corvane Studio failed to start: %s\n", failure->c_str());
    return kStartFailure;
  }

  // 6: the event loop, until the window is closed. The window goes at once;
  // the command under way and every command sent before the close still run
  // before the process ends (the worker, ended with the shell, sees to it).
  gtk_main();
  gdk_display_flush(gdk_display_get_default());
  shell.worker.reset();
  if (auto path = shell.saved.unregistered()) {
    std::string args = "{\"projectPath\":";
    append_json_string(args, *path);
    (void)commands::dispatch_text("register_recent_project", args + "}", shell.app);
  }
  return 0;
}

}  // namespace corvane::desktop
