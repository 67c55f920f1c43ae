#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// One mounted volume as the search locations see it.
struct VolumeInfo {
    std::string path;                         // mount point; "/" for the root file system
    std::optional<std::string> localizedName; // when known without asking the system; see localizedName()
    bool isMacFS = false; // a native file system of this platform (the "Mac disks" preset)
    bool isBackup = false;
    bool isLocal = true;
    bool isInternal = true;
    bool isDiskImage = false;
};

// What the query language reads of the mounted volumes and the user. The shared one is backed by the
// platform's volume list (DiskInfoManager) and the user database; tests install a fixed one.
class VolumeModel {
  public:
    virtual ~VolumeModel() = default;

    // Sorted, the root volume first. Read on any thread.
    virtual std::vector<VolumeInfo> volumes() const = 0;
    // The current user's home folder as the user database gives it.
    virtual std::string userHomeDirectory() const = 0;
    // The name the volume is shown under; none for a volume without one. May ask the system.
    virtual std::optional<std::string> localizedName(const VolumeInfo& volume) const
    {
        return volume.localizedName;
    }

    // Local volumes that are neither internal nor disk images, in volume order.
    std::vector<VolumeInfo> externalDisks() const;
    // The mount point of the volume holding the path: the longest volume path containing it, else "/".
    std::string volumeRootOfPath(std::string_view path) const;

    static std::shared_ptr<const VolumeModel> shared();
    // Replaces the shared model (null: back to the root file system alone); call at start-up before
    // queries are parsed, or from a test fixture.
    static void setShared(std::shared_ptr<const VolumeModel> model);
};

// A model of a fixed list of volumes and a fixed home folder.
class FixedVolumeModel : public VolumeModel {
  public:
    FixedVolumeModel(std::vector<VolumeInfo> volumes, std::string home)
        : volumes_(std::move(volumes)), home_(std::move(home))
    {
    }
    std::vector<VolumeInfo> volumes() const override { return volumes_; }
    std::string userHomeDirectory() const override { return home_; }

  private:
    std::vector<VolumeInfo> volumes_;
    std::string home_;
};

} // namespace tarnivo
