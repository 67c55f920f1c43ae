#include "query/LanguageParseCache.h"

#include "core/ProgramModules.h"
#include "core/StringUtils.h"
#include "query/Munge.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace tarnivo {

namespace {

constexpr std::string_view pencilMark = "\xE2\x9C\x8F\xEF\xB8\x8F"; // U+270F U+FE0F

} // namespace

const LanguageParseCache& LanguageParseCache::shared()
{
    static const LanguageParseCache instance(resourcePath());
    return instance;
}

std::filesystem::path LanguageParseCache::resourcePath()
{
    // Beside the program in a build, with the modules when installed.
    const auto candidates = programModuleCandidates("Script");
    std::error_code error;
    for (const auto& candidate : candidates)
        if (std::filesystem::exists(candidate, error))
            return candidate;
    return candidates.front();
}

LanguageParseCache::LanguageParseCache(const std::filesystem::path& resource)
{
    if (resource.empty())
        return;
    std::ifstream in(resource, std::ios::binary);
    if (!in)
        return;
    const std::string scrambled{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return;
    const std::string text = Munge::munge(scrambled, std::nullopt, Munge::templateMultiplier);
    if (!utf8Data(text))
        return;
    allTemplates_ = parseTemplates(text);
}

std::vector<SentenceTemplate> LanguageParseCache::parseTemplates(std::string_view text)
{
    std::vector<SentenceTemplate> templates;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.find(pencilMark) != std::string_view::npos || line.starts_with("//"))
            continue;
        if (auto t = SentenceTemplate::fromLine(line))
            templates.push_back(std::move(*t));
    }
    return templates;
}

} // namespace tarnivo
