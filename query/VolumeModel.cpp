#include "query/VolumeModel.h"

#include "query/PathText.h"

#include <atomic>
#include <pwd.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// Until the platform's model is installed: the root file system alone and the home folder of the
// user database.
class RootOnlyVolumeModel : public VolumeModel {
public:
    std::vector<VolumeInfo> volumes() const override { return {VolumeInfo{"/", std::nullopt, true}}; }
    std::string userHomeDirectory() const override
    {
        std::string buffer(16384, '\0');
        passwd entry{};
        passwd* result = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
            return result->pw_dir;
        return {};
    }
};

std::shared_ptr<const VolumeModel>& sharedSlot()
{
    static std::shared_ptr<const VolumeModel> model = std::make_shared<RootOnlyVolumeModel>();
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
        if (v.path.size() > best.size() && pathIsInsideFolder(path, v.path))
            best = v.path;
    return best;
}

std::shared_ptr<const VolumeModel> VolumeModel::shared() { return std::atomic_load(&sharedSlot()); }

void VolumeModel::setShared(std::shared_ptr<const VolumeModel> model)
{
    if (!model)
        model = std::make_shared<RootOnlyVolumeModel>();
    std::atomic_store(&sharedSlot(), std::move(model));
}

} // namespace tarnivo
