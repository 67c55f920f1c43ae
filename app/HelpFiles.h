#pragma once

#include <string>
#include <vector>

namespace tarnivo::HelpFiles {

// Help documents are Markdown files named "<title>[.<order key>].md": listed by rising order key (none
// counts as 1000), equal keys by file name; any other file is left out.
std::vector<std::string> listed(std::vector<std::string> fileNames);

// The title a document is listed under: its name without the extension and the order key.
std::string title(const std::string& fileName);

// The row to select for `fileName`: its row when listed (exact name), else 0.
std::size_t rowOf(const std::vector<std::string>& listed, const std::string& fileName);

} // namespace tarnivo::HelpFiles
