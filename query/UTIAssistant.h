#pragma once

#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "core/Preferences.h"
#include "platform/types/TypeRegistry.h"

#include <map>
#include <optional>
#include <string>

namespace tarnivo {

// Kind texts of file types ("JPEG image") for the Kind column, and the kind-word test of the kind command.
// Kind texts are cached per extension (letter case counting) for the life of the process. Every
// operation may be called from any thread; type lookups run outside the cache's lock.
class UTIAssistant {
  public:
    // Over the standard defaults and the shared type registry.
    static UTIAssistant& shared(); // process-wide: kind texts are worked out once for every window.

    UTIAssistant(const DefaultsStore& store, const TypeRegistry& registry);

    // The description of the extension's preferred type with its first letter in upper case; none for an
    // empty extension (nothing cached) or an extension without a described type (cached as none).
    std::optional<std::string> kindStringForExtension(const std::string& extension);
    // The description of the item's own type (from its name, else its contents), recorded as the kind
    // text of the item's extension; none when the item cannot be read.
    std::optional<std::string> finderKindStringForFile(const std::string& path);
    // Always a text: with "useFinderKindField" the item's own kind, else its extension's kind, else the
    // item's own kind; "Document" when there is none.
    std::string kindStringForFile(const std::string& path);
    // Whether the kind text or the declaration of the extension's type holds the word (or the word it
    // stands for: "video" also finds "movie"). The word "app" matches the extension "app" only.
    bool utiInformationIncludesWord(const std::string& ext, const std::string& fileURL, const std::string& word);

  private:
    std::optional<std::optional<std::string>> kindStringCacheItem(const std::string& extension) const;
    void setKindStringCacheItem(const std::string& extension, std::optional<std::string> kind);

    const DefaultsStore& store;
    const Preferences::CachedBool useFinderKindField{Preferences::Keys::useFinderKindField};
    const TypeRegistry& registry;
    Locked<std::map<std::string, std::optional<std::string>>> kindStringCache;
};

} // namespace tarnivo
