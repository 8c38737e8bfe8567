// The application's fixed configuration: identity, the one window, the page's
// security policy and permissions, the window icon and the compiled-in page.
// Built once at start, before any window exists; nothing in it changes later.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shells/assets.h"

namespace corvane {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // "beta.1"; empty for a release
  std::string build;
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" with no leading zeros in the numbers.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
  std::string product_name;
  std::string version_text;
  SemanticVersion version;
  std::string identifier;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Only the development build reads these; the shipped page is compiled in.
struct BuildSettings {
  std::string frontend_dist;
  std::string dev_url;
};

struct WindowConfig {
  std::string label;
  std::string page;  // path of the page among the compiled-in files
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool centered = false;  // the system places the window
  bool always_on_top = false;
  bool zoom_hotkeys = false;
  bool devtools = false;
};

// One permission grant: which shell commands a window matching the pattern may call.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // window-label patterns
  std::vector<std::string> commands;  // shell commands admitted, e.g. "plugin:dialog|open"
};

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct AppContext {
  PackageInfo package;
  BuildSettings build;
  WindowConfig window;
  Capability capability;
  WindowIcon icon;
  std::span<const EmbeddedAsset> assets;
};

// The page's content security policy with the given connect-src sources:
// the desktop window carries commands through a message handler and connects
// nowhere ("'none'"); the loopback bridge answers on the page's own origin
// ("'self'").
std::string content_security_policy(std::string_view connect_src);

// Whether a window with this label may call the named shell command.
bool capability_admits(const Capability& capability, std::string_view window_label, std::string_view command);

// Builds the configuration around the given compiled-in files. Fails only if a
// constant cannot be converted, which would stop the program before any window.
Result<AppContext> build_app_context(std::span<const EmbeddedAsset> assets);

// The 32 x 32 window icon, drawn in code.
WindowIcon make_window_icon();

}  // namespace corvane
