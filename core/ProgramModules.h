#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnivo {

// Modules of ours are shared objects a program opens on first use, so that the libraries behind them
// load only then. Where a module (or another file installed with them) named `file` is looked for:
// beside the program, then in ../lib/tarnivo (installed).
std::vector<std::filesystem::path> programModuleCandidates(const std::string& file);

// The entry point `symbol` of the first of `candidates` that opens and has one; the module stays open
// for the rest of the run. Null when none does, after logging `unavailable` and why for each.
void* openModuleEntry(const std::vector<std::filesystem::path>& candidates, const char* symbol,
                      const std::string& unavailable);

} // namespace tarnivo
