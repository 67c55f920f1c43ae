#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The plain text of HTML, for programs that must not load libxml2 at launch: the reader is a module
// of its own (module/), opened on the first call from the program's folder, else ../lib/tarnivo.
namespace HTMLText {

// The page's text as the content search reads it (scripts and styles left out, whitespace folded);
// empty when it has none. Nothing when the module cannot be loaded (logged once) or the page cannot be
// read at all. Any thread.
std::optional<std::string> plainText(std::string_view html);

// What the module gives, through its one entry point, and where it is.
struct Module {
    std::optional<std::string> (*plainText)(std::string_view html);
};
using ModuleEntry = const Module* (*)();
constexpr const char* moduleEntryName = "tarnivo_html_text_module";
constexpr const char* moduleFile = "libtarnivo_html_text.so";

// The first of `candidates` that opens as the module, kept open for the rest of the run; null, with
// one log line, when none does.
const Module* openModule(const std::vector<std::filesystem::path>& candidates);

} // namespace HTMLText

} // namespace tarnivo
