/*
 * Cuts paths as plain text, without asking the file system whether anything exists. last_component
 * scans from the right for the final piece; file_name, parent and with_extension start from its
 * answer, and the other lookups go through file_name. Views handed back point into the caller's
 * path, so they must not outlive its bytes.
 */
#include "base/paths.h"

#include "base/text.h"

namespace corvane::paths {

namespace {

// The offsets count from the start of the path passed in, so callers can cut that same path with
// them.
struct Component {
  enum Kind { Root, CurDir, ParentDir, Normal } kind;
  std::size_t begin, end;  // byte range in the path
};

// The last component, as the path parser of a POSIX system sees it:
// empty pieces and inner "." pieces are skipped; a leading "." counts.
std::optional<Component> last_component(std::string_view p) {
  std::size_t end = p.size();
  while (true) {
    while (end > 0 && p[end - 1] == '/') --end;
    // Only separators were left, or nothing: "/", "//" and "/." all come out as Root, while an
    // empty path has no component.
    if (end == 0) {
      if (!p.empty() && p[0] == '/') return Component{Component::Root, 0, 1};
      return std::nullopt;
    }
    std::size_t begin = p.rfind('/', end - 1);
    begin = (begin == std::string_view::npos) ? 0 : begin + 1;
    const std::string_view piece = p.substr(begin, end - begin);
    if (piece == ".") {
      // "./" stops here as CurDir, but in "a/." the dot is dropped and the next round finds "a".
      if (begin == 0) return Component{Component::CurDir, begin, end};
      end = begin;
      continue;
    }
    if (piece == "..") return Component{Component::ParentDir, begin, end};
    return Component{Component::Normal, begin, end};
  }
}

}  // namespace

std::optional<std::string_view> file_name(std::string_view path) {
  auto c = last_component(path);
  if (!c || c->kind != Component::Normal) return std::nullopt;
  return path.substr(c->begin, c->end - c->begin);
}

std::optional<std::string_view> extension(std::string_view path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<std::string_view> file_stem(std::string_view path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name->substr(0, dot);
}

std::optional<std::string_view> parent(std::string_view path) {
  auto c = last_component(path);
  if (!c || c->kind == Component::Root) return std::nullopt;
  // Everything before the last component, without its trailing separators
  // (a root keeps its single "/").
  std::size_t end = c->begin;
  while (end > 1 && path[end - 1] == '/') --end;
  // For "/a" the component begins at 1, so the answer is "/" and not an empty path.
  if (end == 1 && path[0] == '/') return path.substr(0, 1);
  std::string_view rest = path.substr(0, end);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  // Inner "." pieces at the end of the parent are skipped like the parser does.
  while (true) {
    auto inner = last_component(rest);
    if (!inner || inner->kind != Component::CurDir || inner->begin == 0) break;
    rest = rest.substr(0, inner->begin);
    while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
  }
  if (rest.empty() && !path.empty() && path[0] == '/') return path.substr(0, 1);
  return rest;
}

std::string join(std::string_view path, std::string_view name) {
  if (!name.empty() && name[0] == '/') return std::string(name);
  std::string out(path);
  // An empty name still gets the separator: "a" joined with "" gives "a/".
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string with_extension(std::string_view path, std::string_view ext) {
  auto c = last_component(path);
  if (!c || c->kind != Component::Normal) return std::string(path);
  std::string_view name = path.substr(c->begin, c->end - c->begin);
  const std::size_t dot = name.rfind('.');
  // The dot is sought inside the name alone, so one in a folder is never cut: "a.d/b.txt/" with
  // "bib" has its name at 4 and a stem of 1, keeps 5 bytes and gives "a.d/b.bib". A leading dot
  // belongs to the stem, so ".bib" with "bak" gives ".bib.bak".
  const std::size_t stem_len = (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
  std::string out(path.substr(0, c->begin + stem_len));
  if (!ext.empty()) {
    out.push_back('.');
    out.append(ext);
  }
  return out;
}

// Paths without a file name, such as "/" or "a/..", give "export" too.
std::string display_name(std::string_view path) {
  auto name = file_name(path);
  if (!name || !text::is_valid_utf8(*name)) return "export";
  return std::string(*name);
}

}  // namespace corvane::paths
