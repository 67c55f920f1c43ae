#include "query/VolumeModel.h"

#include "platform/fs/PathText.h"

#include "platform/fs/FSUtilities.h"
#include "platform/volumes/DiskInfoManager.h"

#include <atomic>

namespace tarnivo {

namespace {

// The system's mounted volumes as the platform's volume list follows them.
class PlatformVolumeModel : public VolumeModel {
  public:
    std::vector<VolumeInfo> volumes() const override
    {
        std::vector<VolumeInfo> out;
        for (const DiskInfo& d : DiskInfoManager::shared().volumes())
            out.push_back(VolumeInfo{d.url, std::nullopt, d.isMacFS, d.isBackup, d.isLocal, d.isInternal,
                                     d.isDiskImage});
        return out;
    }
    std::string userHomeDirectory() const override
    {
        return FSUtilities::userHomeDirectory().value_or(std::string());
    }
    std::optional<std::string> localizedName(const VolumeInfo& volume) const override
    {
        return volume.localizedName ? volume.localizedName : FSUtilities::volumeName(volume.path);
    }
};

std::shared_ptr<const VolumeModel>& sharedSlot()
{
    static std::shared_ptr<const VolumeModel> model = std::make_shared<PlatformVolumeModel>();
    return model;
}

} // namespace

std::vector<VolumeInfo> VolumeModel::externalDisks() const
{
    std::vector<VolumeInfo> result;
    for (VolumeInfo& v : volumes())
        if (v.isLocal && !v.isInternal && !v.isDiskImage)
            result.push_back(std::move(v));
    return result;
}

std::string VolumeModel::volumeRootOfPath(std::string_view path) const
{
    std::string best = "/";
    for (const VolumeInfo& v : volumes())
        if (v.path.size() > best.size() && pathIsInside(v.path, path))
            best = v.path;
    return best;
}

std::shared_ptr<const VolumeModel> VolumeModel::shared()
{
    return std::atomic_load(&sharedSlot());
}

void VolumeModel::setShared(std::shared_ptr<const VolumeModel> model)
{
    if (!model)
        model = std::make_shared<PlatformVolumeModel>();
    std::atomic_store(&sharedSlot(), std::move(model));
}

} // namespace tarnivo
