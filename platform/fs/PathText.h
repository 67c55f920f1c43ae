#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Paths are text: these look only at the characters, never at the file system.

// The path without trailing slashes; "/" stays "/".
std::string_view withoutTrailingSlashes(std::string_view path);

// The non-empty "/"-separated components, in order: "a", "b" of "/a//b/".
std::vector<std::string_view> pathComponents(std::string_view path);

// Whether `path` is `folder` itself or lies below it, judged by whole path components: "/a/b" holds
// "/a/b" and "/a/b/c" but not "/a/bc". A trailing "/" of `folder` is ignored; "/" holds every
// absolute path.
bool pathIsInside(std::string_view folder, std::string_view path);

// The last "/"-separated component ("c" of "/a/b/c", "/" of "/"); trailing slashes are ignored.
std::string lastPathComponent(std::string_view path);
// The folder's path, "/" and the name ("/a/b" of "/a" and "b", "/b" of "/" and "b").
std::string appendingPathComponent(std::string_view folder, std::string_view name);
// The path without its last component ("/a/b" of "/a/b/c", "/" of "/a").
std::string deletingLastPathComponent(std::string_view path);
// The text after the last "." of the last component; empty when there is none or the component
// starts with its only ".".
std::string pathExtension(std::string_view path);

} // namespace tarnivo
