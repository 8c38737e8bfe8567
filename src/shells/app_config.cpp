/*
 * Assembles the application's configuration from constants, the program's version text and the
 * embedded files, and holds the checks and drawing it needs. The version is parsed first and can
 * stop the build; the window settings then feed the capability, whose one pattern is the window's
 * own label; the page is looked up last. The security policy and the permission check are separate
 * functions that keep no state.
 */
#include "shells/app_config.h"

#include <algorithm>
#include <cmath>

#include "base/version.h"

namespace corvane {

namespace {

// Takes bare decimal digits; "0" passes but "01" does not. After a false return the output may
// hold a partial value: "12x" leaves 12.
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    // Tested before multiplying, with room for a final 9, so the unsigned value cannot wrap. The
    // largest number accepted is 18446744073709551609.
    if (out > (UINT64_MAX - 9) / 10) return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// Checks dot-separated parts made of ASCII letters, digits and hyphens. An empty part fails, so
// "beta..1" and "beta." are both refused.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find('.', start);
    if (end == std::string_view::npos) end = s.size();
    const std::string_view part = s.substr(start, end - start);
    if (part.empty()) return false;
    bool all_digits = true;
    for (char c : part) {
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!alnum) return false;
      all_digits = all_digits && c >= '0' && c <= '9';
    }
    // With the flag set, "beta.01" is refused, while "0" and "01a" pass.
    if (numeric_without_leading_zero && all_digits && part.size() > 1 && part[0] == '0') return false;
    if (end == s.size()) return true;
    start = end + 1;
  }
}

// A label pattern as the capability holds it: "*" matches any run of characters.
bool label_matches(std::string_view pattern, std::string_view label) {
  // A used-up pattern matches only a used-up label, so a match covers the whole label and not just
  // its start.
  if (pattern.empty()) return label.empty();
  if (pattern[0] == '*') {
    // Lets the star take every possible length, from nothing to the whole rest, so "main*" also
    // matches "main".
    for (std::size_t i = 0; i <= label.size(); ++i) {
      if (label_matches(pattern.substr(1), label.substr(i))) return true;
    }
    return false;
  }
  return !label.empty() && pattern[0] == label[0] && label_matches(pattern.substr(1), label.substr(1));
}

}  // namespace

// Cuts the text from the right. The build tag goes first because it may hold hyphens: in
// "1.2.3+a-b", searching for the hyphen first would split inside the tag. "1.2.3-rc.1+a-b" gives
// build "a-b", then pre-release "rc.1", then the three numbers.
Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  std::string_view core = text;
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return fail("The version text has a malformed build tag.");
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(core.substr(dash + 1));
    if (!valid_identifiers(v.pre_release, true)) return fail("The version text has a malformed pre-release tag.");
    core = core.substr(0, dash);
  }
  const auto d1 = core.find('.');
  const auto d2 = d1 == std::string_view::npos ? d1 : core.find('.', d1 + 1);
  if (d2 == std::string_view::npos || !parse_number(core.substr(0, d1), v.major) ||
      !parse_number(core.substr(d1 + 1, d2 - d1 - 1), v.minor) || !parse_number(core.substr(d2 + 1), v.patch)) {
    return fail("The version text is not a semantic version.");
  }
  return v;
}

// The sources are appended unchanged, so the caller supplies the quotes that keywords such as
// 'none' need.
std::string content_security_policy(std::string_view connect_src) {
  return "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; connect-src " +
         std::string(connect_src);
}

// Window labels are matched by pattern but commands by exact text, so a star in a command has no
// special meaning. An empty list on either side admits nothing.
bool capability_admits(const Capability& capability, std::string_view window_label, std::string_view command) {
  const bool window_ok = std::any_of(capability.windows.begin(), capability.windows.end(),
                                     [&](const std::string& p) { return label_matches(p, window_label); });
  return window_ok && std::find(capability.commands.begin(), capability.commands.end(), command) !=
                          capability.commands.end();
}

WindowIcon make_window_icon() {
  // The brand's monogram on a rounded ink tile: paper-coloured bars and one
  // green diagonal, drawn with a little edge coverage so it is not jagged.
  constexpr int kSize = 32;
  WindowIcon icon{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4, 0)};
  // Blends a colour over what the pixel already holds and leaves its alpha byte alone, so the
  // tile's rounded outline is kept.
  auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, double alpha) {
    auto* p = &icon.rgba[static_cast<std::size_t>((y * kSize + x) * 4)];
    const double a = std::clamp(alpha, 0.0, 1.0);
    p[0] = static_cast<std::uint8_t>(std::lround(p[0] * (1 - a) + r * a));
    p[1] = static_cast<std::uint8_t>(std::lround(p[1] * (1 - a) + g * a));
    p[2] = static_cast<std::uint8_t>(std::lround(p[2] * (1 - a) + b * a));
  };
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double cx = x + 0.5, cy = y + 0.5, radius = 7.0;
      // These offsets reach from the nearest corner circle's centre and are zero between the
      // corners. Pixel (0, 0) has 6.5 both ways, a distance of 9.19, so it lies 2.19 outside and
      // gets no coverage; pixel (0, 16) has 6.5 and 0, lies 0.5 inside and is fully covered.
      const double qx = std::max({radius - cx, cx - (kSize - radius), 0.0});
      const double qy = std::max({radius - cy, cy - (kSize - radius), 0.0});
      const double outside = std::sqrt(qx * qx + qy * qy) - radius;
      const double coverage = std::clamp(0.5 - outside, 0.0, 1.0);
      auto* p = &icon.rgba[static_cast<std::size_t>((y * kSize + x) * 4)];
      p[0] = 0x14, p[1] = 0x16, p[2] = 0x1a;
      p[3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
      const bool bar = (x >= 8 && x < 12 && y >= 7 && y < 25) || (x >= 12 && x < 25 && y >= 7 && y < 11) ||
                       (x >= 12 && x < 25 && y >= 21 && y < 25);
      if (bar) put(x, y, 0xfa, 0xf8, 0xf4, 1.0);
      // The diagonal: a band between two parallel lines x + y = 30 ... 34.
      const double d = (cx + cy) - 32.0;
      // Both centres end in .5, so the distance is a whole number: up to 1 gives full colour, 2
      // gives half and 3 none. The box limits the band to columns 14 to 24 and rows 12 to 19,
      // clear of the bars.
      if (cx >= 14 && cx <= 25 && cy >= 12 && cy <= 20) put(x, y, 0x3f, 0xa5, 0x74, std::clamp(2.5 - std::abs(d), 0.0, 1.0));
    }
  }
  return icon;
}

Result<AppContext> build_app_context(std::span<const EmbeddedAsset> assets) {
  AppContext ctx;
  ctx.package.product_name = "Corvane Studio";
  ctx.package.version_text = std::string(version_text());
  auto version = parse_semantic_version(ctx.package.version_text);
  if (!version) return version.failure();
  ctx.package.version = *version;
  ctx.package.identifier = "com.corvane.studio";
  ctx.package.authors = "Tessamir";
  ctx.package.description = "A local-first research intelligence workspace";
  ctx.package.package_name = "corvane-studio";

  ctx.build.frontend_dist = "../dist";
  ctx.build.dev_url = "http://localhost:1420/";

  ctx.window.label = "main";
  ctx.window.page = "/index.html";
  ctx.window.title = ctx.package.product_name;
  ctx.window.width = 1440;
  ctx.window.height = 900;
  ctx.window.min_width = 1120;
  ctx.window.min_height = 720;

  ctx.capability.identifier = "main-capability";
  ctx.capability.windows = {ctx.window.label};
  ctx.capability.commands = {"plugin:dialog|open", "plugin:dialog|save", "plugin:progress|read"};

  ctx.icon = make_window_icon();
  // The span only refers to the embedded files, so they must outlive the context.
  ctx.assets = assets;
  if (!find_asset(assets, ctx.window.page)) return fail("The compiled-in page is missing.");
  return ctx;
}

}  // namespace corvane
