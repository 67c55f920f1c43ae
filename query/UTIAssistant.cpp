#include "query/UTIAssistant.h"

#include "core/Preferences.h"
#include "platform/fs/PathText.h"
#include "query/TextSupport.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarnivo {

namespace {

// A kind word and a second word that also counts for it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> utiSubstitutions = {{
    {"video", "movie"},
    {"sound", "audio"},
    {"music", "audio"},
    {"app", "com.apple.application"},
    {"pdf", "com.adobe.pdf"},
}};

std::optional<std::string_view> substituteFor(std::string_view word)
{
    for (const auto& [kindWord, alsoCounts] : utiSubstitutions)
        if (kindWord == word)
            return alsoCounts;
    return std::nullopt;
}

// "plain text" becomes "Plain text".
std::string withFirstCharacterUppercased(const std::string& text)
{
    auto characters = graphemeClusters(text);
    if (characters.empty())
        return text;
    return uppercased(characters.front()) + text.substr(characters.front().size());
}

std::string withoutPrefix(std::string text, std::string_view prefix)
{
    if (text.starts_with(prefix))
        text.erase(0, prefix.size());
    return text;
}

} // namespace

UTIAssistant& UTIAssistant::shared()
{
    static UTIAssistant assistant(DefaultsStore::standard(), TypeRegistry::shared());
    return assistant;
}

UTIAssistant::UTIAssistant(const DefaultsStore& store, const TypeRegistry& registry)
    : store(store), registry(registry)
{
}

std::optional<std::optional<std::string>> UTIAssistant::kindStringCacheItem(const std::string& extension) const
{
    return kindStringCache.read([&](const auto& cache) -> std::optional<std::optional<std::string>> {
        auto it = cache.find(extension);
        if (it == cache.end())
            return std::nullopt;
        return it->second;
    });
}

void UTIAssistant::setKindStringCacheItem(const std::string& extension, std::optional<std::string> kind)
{
    kindStringCache.access([&](auto& cache) { cache[extension] = std::move(kind); });
}

std::optional<std::string> UTIAssistant::kindStringForExtension(const std::string& extension)
{
    if (extension.empty())
        return std::nullopt;
    if (auto cached = kindStringCacheItem(extension))
        return *cached;
    std::optional<std::string> kind;
    if (auto type = registry.preferredIdentifierForExtension(extension))
        if (auto description = registry.description(*type))
            kind = withFirstCharacterUppercased(*description);
    setKindStringCacheItem(extension, kind);
    return kind;
}

std::optional<std::string> UTIAssistant::finderKindStringForFile(const std::string& path)
{
    auto type = registry.typeIdentifierOfFile(path);
    if (!type)
        return std::nullopt;
    auto description = registry.description(*type);
    if (!description)
        return std::nullopt;
    std::string kind = withFirstCharacterUppercased(*description);
    if (auto extension = pathExtension(path); !extension.empty())
        setKindStringCacheItem(extension, kind);
    return kind;
}

std::string UTIAssistant::kindStringForFile(const std::string& path)
{
    std::optional<std::string> kind;
    if (useFinderKindField.value(store))
        kind = finderKindStringForFile(path);
    else if (!(kind = kindStringForExtension(pathExtension(path))))
        kind = finderKindStringForFile(path);
    return kind.value_or("Document");
}

bool UTIAssistant::utiInformationIncludesWord(const std::string& ext, const std::string& fileURL,
                                              const std::string& word)
{
    if (word == "app")
        return ext == "app";
    auto substitute = substituteFor(word);
    auto holdsWord = [&](std::string_view text) {
        return text.find(word) != std::string_view::npos ||
               (substitute && text.find(*substitute) != std::string_view::npos);
    };
    if (holdsWord(lowercased(kindStringForFile(fileURL))))
        return true;

    auto type = registry.preferredIdentifierForExtension(ext);
    if (!type)
        return false;
    auto declaration = registry.declaration(*type);
    if (!declaration)
        return false;
    std::vector<std::string> entries = declaration->conformsTo;
    entries.push_back(declaration->description);
    for (const auto* tags : {&declaration->filenameExtensions, &declaration->mimeTypes, &declaration->ostypes})
        entries.insert(entries.end(), tags->begin(), tags->end());
    return std::ranges::any_of(entries, [&](const std::string& entry) {
        return holdsWord(withoutPrefix(withoutPrefix(lowercased(entry), "com.apple."), "public."));
    });
}

} // namespace tarnivo
