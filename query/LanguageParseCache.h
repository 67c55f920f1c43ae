#pragma once

#include "query/SentenceTemplate.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace tarnivo {

// The sentence templates of the resource "Script" beside the program, loaded once per process.
class LanguageParseCache {
  public:
    // The process-wide instance; the first caller loads the resource, concurrent first callers wait.
    static const LanguageParseCache& shared();

    // Loads a scrambled template resource; a missing, unreadable or non-UTF-8 file gives no templates.
    explicit LanguageParseCache(const std::filesystem::path& resource);

    const std::vector<SentenceTemplate>& allTemplates() const { return allTemplates_; }

    // The templates of unscrambled resource text, in line order (comments, empty and pencil-marked lines
    // skipped).
    static std::vector<SentenceTemplate> parseTemplates(std::string_view text);

    // Where the program's resource lives: "Script" where the program's modules are (the first that
    // holds one; beside the running executable when none does).
    static std::filesystem::path resourcePath();

  private:
    std::vector<SentenceTemplate> allTemplates_;
};

} // namespace tarnivo
