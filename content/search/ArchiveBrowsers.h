#pragma once

#include "content/search/ContentSearchers.h"
#include "protocol/ContainerBrowser.h"

#include <vector>

namespace tarnivo {

// A zip or tar archive listed like a folder, from the member list its reader gives.
class ArchiveContainerBrowser final : public ContainerBrowser {
  public:
    ArchiveContainerBrowser(std::vector<ContentExtractor::Member> members, bool isZip)
        : members(std::move(members)), isZip(isZip)
    {
    }
    // Zip members under "__MACOSX/" stay out, and a zip size of 0xFFFFFFFF (a size kept elsewhere)
    // counts as 0.
    std::vector<ContainerFlatEntry> normalisedFlatEntries() const override;

  private:
    const std::vector<ContentExtractor::Member> members;
    const bool isZip;
};

namespace ArchiveBrowsers {
// Plugs the zip and tar readers into ContainerBrowsers: the zip test first, and a zip that can't be
// read gives no browser without trying tar. Members are extracted into the archive temporary folders.
void registerAll();
} // namespace ArchiveBrowsers

} // namespace tarnivo
