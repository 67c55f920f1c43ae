#pragma once

#include "core/ContentProgress.h"
#include "core/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// One archive member, its path cleaned: non-empty components joined by "/".
struct ContainerFlatEntry {
    std::string path;
    bool isDirectory = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970, as the reader gives it
    bool operator==(const ContainerFlatEntry&) const = default;
};

// One entry of one level of an archive's folder tree.
struct ContainerEntryNode {
    std::string name;
    std::string internalPath; // the level's path, "/" and the name; the name alone at the top
    bool isDirectory = false; // stored, or implied by deeper members
    std::uint64_t size = 0;   // 0 for folders
    std::int64_t modified = 0; // 0 for a folder without a member of its own
    bool operator==(const ContainerEntryNode&) const = default;
};

// The folder tree that a flat member list implies.
namespace ContainerTree {
// Without all leading and trailing "/".
std::string trimmedSlashes(std::string_view text);
// The level at `internalPath` ("docs", "/docs/" and "docs/" alike; "" the top): folders first, then
// files, each in the localized order. Linear in the number of entries.
std::vector<ContainerEntryNode> children(std::string_view internalPath, const std::vector<ContainerFlatEntry>& entries);
// A stored member path cleaned ("\" as "/", one leading "./" and outer slashes dropped); none for a
// member that never lists: no component left, a ".." component, or an AppleDouble companion ("._").
// `isDirectory` also holds for a stored path ending in "/".
std::optional<ContainerFlatEntry> normalised(std::string_view storedPath, bool isDirectory, std::uint64_t size,
                                             std::int64_t modified);
} // namespace ContainerTree

// An archive that can be listed like a folder, one level at a time.
class ContainerBrowser {
  public:
    virtual ~ContainerBrowser() = default;
    std::vector<ContainerEntryNode> children(std::string_view internalPath) const
    {
        return ContainerTree::children(internalPath, normalisedFlatEntries());
    }
    // Made afresh from the reader's members on every call.
    virtual std::vector<ContainerFlatEntry> normalisedFlatEntries() const = 0;
};

// The temporary folders that members taken out of archives go to, by purpose; removed at quit.
enum class ContainerExtractionFolder { open, preview };

// The archive readers, as the layer that has them plugs them in at start-up; until then nothing is
// browsable. Layers below the readers (the result rows) open archives, and take members out of them,
// only through here.
namespace ContainerBrowsers {
struct Readers {
    std::function<bool(const std::string& path)> canBrowse;
    // None when the file can't be read; a readable archive without members gives a browser.
    std::function<std::unique_ptr<ContainerBrowser>(const std::string& path)> browser;
    std::vector<std::string> browsableContentTypes;
    // The member at `entryPath` (its stored path) written as a new file under its own name, one safe
    // name component, in a fresh private folder inside `folder`, never longer than the member's
    // declared size; the file's path, or the error.
    std::function<Result<std::string>(const std::string& archive, const std::string& entryPath,
                                      ContainerExtractionFolder folder, const ContentProgress& progress)>
        extractToTemporaryFolder;
};
void setReaders(Readers readers);
bool canBrowse(const std::string& path);
std::unique_ptr<ContainerBrowser> browser(const std::string& path);
std::vector<std::string> browsableContentTypes();
// Blocks while the member is read and written: never on the main thread for a large member. An
// error when no reader is plugged in.
Result<std::string> extractToTemporaryFolder(const std::string& archive, const std::string& entryPath,
                                             ContainerExtractionFolder folder,
                                             const ContentProgress& progress = ContentProgress::none());
} // namespace ContainerBrowsers

// The archive being browsed: its path and its browser.
class CurrentContainer {
  public:
    // None when no browser can be made for the file.
    static std::shared_ptr<const CurrentContainer> open(const std::string& containerURL);
    CurrentContainer(std::string containerURL, std::unique_ptr<ContainerBrowser> browser)
        : containerURL(std::move(containerURL)), browser(std::move(browser))
    {
    }

    const std::string containerURL;
    std::vector<ContainerEntryNode> children(std::string_view internalPath) const
    {
        return browser->children(internalPath);
    }

  private:
    const std::unique_ptr<ContainerBrowser> browser;
};

} // namespace tarnivo
