/*
 * Answers what is mounted, where home is and what volumes are called, from the system or from
 * fixed values given at construction. Home and names are optional members, and an absent one sends
 * the question to the file system helpers on each call. One process-wide model sits in a slot read
 * and replaced atomically, so a reader keeps the model it fetched after another is set.
 */
#include "query/VolumeModel.h"

#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"
#include "platform/volumes/DiskInfoManager.h"

#include <atomic>

namespace tarnivo {

namespace {

// Built on first use, so the slot holds a system-backed model before setShared has run.
std::shared_ptr<const VolumeModel>& sharedSlot()
{
    static std::shared_ptr<const VolumeModel> model = std::make_shared<VolumeModel>();
    return model;
}

} // namespace

// The process's manager lives as long as the process: not owned here.
VolumeModel::VolumeModel() : disks(std::shared_ptr<const DiskInfoManager>(), &DiskInfoManager::shared()) {}

VolumeModel::VolumeModel(std::vector<DiskInfo> volumes, std::string home,
                         std::map<std::string, std::string> names)
    : disks(std::make_shared<const DiskInfoManager>(std::move(volumes))), home(std::move(home)),
      names(std::move(names))
{
}

std::vector<DiskInfo> VolumeModel::volumes() const
{
    return disks->volumes();
}

std::vector<DiskInfo> VolumeModel::externalDisks() const
{
    return disks->externalDisks();
}

std::string VolumeModel::userHomeDirectory() const
{
    return home ? *home : FSUtilities::userHomeDirectory().value_or(std::string());
}

std::optional<std::string> VolumeModel::localizedName(const DiskInfo& volume) const
{
    // No map at all means asking the system; a map lacking this volume means the volume has no
    // name.
    if (!names)
        return FSUtilities::volumeName(volume.url);
    const auto name = names->find(volume.url);
    return name == names->end() ? std::nullopt : std::optional<std::string>(name->second);
}

std::string VolumeModel::volumeRootOfPath(std::string_view path) const
{
    // Only a strictly longer path replaces the best, so with volumes "/", "/Volumes/A" and
    // "/Volumes/A/B", a path inside the last yields "/Volumes/A/B" in whatever order they are
    // listed.
    std::string best = "/";
    for (const DiskInfo& v : volumes())
        if (v.url.size() > best.size() && pathIsInside(v.url, path))
            best = v.url;
    return best;
}

std::shared_ptr<const VolumeModel> VolumeModel::shared()
{
    return std::atomic_load(&sharedSlot());
}

void VolumeModel::setShared(std::shared_ptr<const VolumeModel> model)
{
    // Keeps the slot from ever holding null, so callers of shared() need no check.
    if (!model)
        model = std::make_shared<VolumeModel>();
    std::atomic_store(&sharedSlot(), std::move(model));
}

} // namespace tarnivo
