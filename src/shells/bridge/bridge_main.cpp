// corvane-bridge: a development and test server, never part of the desktop
// program. It serves the compiled-in page and answers the page's commands
// through the same dispatcher, over HTTP on the loopback interface only.
//
//   corvane-bridge [--port N]      (0 or absent: any free port)
//
// Commands run one at a time in the order the page sent them; the progress
// query is answered beside them, at once. The two shell dialogs are
// answered from a queue that tests fill, and every options object they
// receive is recorded for the tests to read:
//   POST /test/dialog-answers   body: JSON list of answers, appended in order
//   GET  /test/dialog-calls     the calls so far: [{"command", "options"}, ...]
//   POST /test/reset            empties both
//
// The commands run as whoever started the bridge, and any account on the
// machine can reach the loopback port: /ipc and /test/* answer only requests
// that carry the bridge's token, in the header X-Corvane-Token. The token is
// CORVANE_BRIDGE_TOKEN when that is set (the browser tests choose one), or a
// fresh random one. The address printed at the start hands it to a page
// opened by hand after "#token=", which never leaves the browser.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/uuid.h"
#include "commands/dispatcher.h"
#include "shells/app_config.h"
#include "shells/assets.h"
#include "shells/bridge/arrival_order.h"
#include "shells/shell_ipc.h"

namespace {

using corvane::Json;

struct DialogScript {
  std::mutex mutex;
  std::deque<Json> answers;
  Json calls = Json::array();
};

// Known length, so the server never compresses the bytes again.
void send_bytes(httplib::Response& res, std::string body, const std::string& mime) {
  auto shared = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(shared->size(), mime, [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    sink.write(shared->data() + offset, length);
    return true;
  });
}

void send_static(httplib::Response& res, const unsigned char* data, std::size_t size, const std::string& mime) {
  res.set_content_provider(size, mime, [data](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    sink.write(reinterpret_cast<const char*>(data) + offset, length);
    return true;
  });
}

// Compares in time independent of where the texts first differ.
bool same_token(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

// Everything but reading the page's own files.
bool needs_token(const httplib::Request& req) {
  const bool reads = req.method == "GET" || req.method == "HEAD";
  return !reads || req.path.rfind("/test/", 0) == 0;
}

std::string dialog_answer_json(const Json& answer, std::string_view command, const corvane::DialogOptions& options) {
  if (command == corvane::kOpenDialogCommand && options.multiple && answer.is_string()) {
    return Json::array({answer}).dump();
  }
  return answer.dump();
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else {
      std::fputs("usage: corvane-bridge [--port N]\n", stderr);
      return 2;
    }
  }

  auto context = corvane::build_app_context(corvane::compiled_assets());
  if (!context) {
    std::fprintf(stderr, "corvane-bridge: %s\n", context.error().c_str());
    return 1;
  }
  const corvane::AppContext ctx = std::move(*context);
  const std::string csp = corvane::content_security_policy("'self'");
  corvane::commands::AppHandle app = corvane::commands::default_app_handle();
  const char* chosen_token = std::getenv("CORVANE_BRIDGE_TOKEN");
  const std::string token = chosen_token && *chosen_token ? chosen_token : corvane::new_uuid_v4();
  // Long enough for a request that overtook its predecessor on the way, short
  // enough that one held by a test or lost delays the others only a little.
  corvane::bridge::ArrivalOrder order(std::chrono::milliseconds(250));
  DialogScript dialogs;

  httplib::Server server;
  std::string own_host;    // "127.0.0.1:PORT"
  std::string own_origin;  // "http://127.0.0.1:PORT"

  // Only the page of this very address may talk to the bridge: a different
  // Host is a rebinding attempt, a different Origin another site's script,
  // and a command or test call without the token another account's.
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    const bool host_ok = req.get_header_value("Host") == own_host;
    const bool origin_ok = !req.has_header("Origin") || req.get_header_value("Origin") == own_origin;
    const bool token_ok = !needs_token(req) || same_token(req.get_header_value("X-Corvane-Token"), token);
    if (host_ok && origin_ok && token_ok) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    send_bytes(res, "Forbidden\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });

  server.Post("/ipc", [&](const httplib::Request& req, httplib::Response& res) {
    auto request = corvane::parse_shell_request(req.body);
    if (!request) {
      res.status = 400;
      send_bytes(res, request.error() + "\n", "text/plain; charset=utf-8");
      return;
    }
    // Asked while a long command runs, so it never waits for a turn (and the
    // page leaves it unnumbered).
    if (request->name == corvane::kProgressCommand) {
      send_bytes(res, corvane::encode_shell_answer({true, corvane::encode_progress(corvane::progress::current())}),
                 "application/json");
      return;
    }
    corvane::bridge::ArrivalOrder::Turn turn(order, req.get_header_value("X-Corvane-Order"));
    corvane::commands::CommandAnswer answer;
    if (corvane::is_shell_command(request->name)) {
      if (!corvane::capability_admits(ctx.capability, ctx.window.label, request->name)) {
        answer = corvane::shell_command_refused(request->name);
      } else {
        auto options = corvane::decode_dialog_options(request->name, request->arguments_json);
        std::lock_guard lock(dialogs.mutex);
        auto args = corvane::parse_json(request->arguments_json);
        Json recorded = args && args->is_object() && args->contains("options") ? (*args)["options"] : Json();
        dialogs.calls.push_back(Json{{"command", request->name}, {"options", recorded}});
        if (!options) {
          answer = corvane::commands::CommandAnswer{false, corvane::json_string(options.error())};
        } else if (dialogs.answers.empty()) {
          answer = corvane::commands::CommandAnswer{true, "null"};
        } else {
          answer = corvane::commands::CommandAnswer{true, dialog_answer_json(dialogs.answers.front(), request->name, *options)};
          dialogs.answers.pop_front();
        }
      }
    } else {
      answer = corvane::commands::dispatch_text(request->name, request->arguments_json, app);
    }
    send_bytes(res, corvane::encode_shell_answer(answer), "application/json");
  });

  server.Post("/test/dialog-answers", [&](const httplib::Request& req, httplib::Response& res) {
    auto body = corvane::parse_json(req.body);
    if (!body || !body->is_array()) {
      res.status = 400;
      send_bytes(res, "Expected a JSON list of answers.\n", "text/plain; charset=utf-8");
      return;
    }
    std::lock_guard lock(dialogs.mutex);
    for (const Json& answer : *body) dialogs.answers.push_back(answer);
    send_bytes(res, "{}", "application/json");
  });
  server.Get("/test/dialog-calls", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(dialogs.mutex);
    send_bytes(res, dialogs.calls.dump(), "application/json");
  });
  server.Post("/test/reset", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(dialogs.mutex);
    dialogs.answers.clear();
    dialogs.calls = Json::array();
    send_bytes(res, "{}", "application/json");
  });

  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    const corvane::EmbeddedAsset* asset = corvane::find_asset(ctx.assets, req.path);
    if (!asset) {
      res.status = 404;
      send_bytes(res, "Not found\n", "text/plain; charset=utf-8");
      return;
    }
    res.set_header("Content-Security-Policy", csp);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    res.set_header("Vary", "Accept-Encoding");
    if (corvane::accepts_brotli(req.get_header_value("Accept-Encoding"))) {
      res.set_header("Content-Encoding", "br");
      send_static(res, asset->data, asset->size, std::string(asset->mime));
      return;
    }
    auto plain = corvane::decompress_asset(*asset);
    if (!plain) {
      res.status = 500;
      send_bytes(res, plain.error() + "\n", "text/plain; charset=utf-8");
      return;
    }
    send_bytes(res, std::move(*plain), std::string(asset->mime));
  });

  int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    std::fprintf(stderr, "corvane-bridge: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  own_host = "127.0.0.1:" + std::to_string(bound);
  own_origin = "http://" + own_host;
  std::printf("corvane-bridge listening on %s/index.html#token=%s\n", own_origin.c_str(), token.c_str());
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
