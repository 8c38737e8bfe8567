// Path semantics used throughout: POSIX separators, "." components ignored
// except at the start, ".." never a file name.
//
//   file_name("a/b.bib/")  == "b.bib"      file_name("a/..") == none
//   extension(".bib")      == none         extension("data.") == ""
//   extension("a.b.bib")   == "bib"        parent("name") == "" (empty path)
//   parent("/") == none                    parent("") == none
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::paths {

std::optional<std::string_view> file_name(std::string_view path);
std::optional<std::string_view> extension(std::string_view path);
std::optional<std::string_view> file_stem(std::string_view path);
std::optional<std::string_view> parent(std::string_view path);

// Appends `name` after a separator (none is added to an empty path or one
// that already ends with "/"); an absolute `name` replaces the path.
std::string join(std::string_view path, std::string_view name);

// The path with the extension of its file name replaced by `ext` (or added
// when it has none); trailing separators are dropped. An empty `ext`
// removes the extension. Without a file name the path is returned unchanged.
std::string with_extension(std::string_view path, std::string_view ext);

// The file name when it is valid UTF-8, otherwise "export".
std::string display_name(std::string_view path);

// True when the path can be handed to the operating system at all.
inline bool usable(std::string_view path) { return path.find('\0') == std::string_view::npos; }

}  // namespace corvane::paths
