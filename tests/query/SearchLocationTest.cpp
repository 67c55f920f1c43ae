/*
 * Checks how a search location resolves to folders, a display name, a path test, matching caches
 * and menu entries. Most tests pass in a volume model built by hand, so the results do not depend
 * on the disks of the machine; one test uses the shared model of the platform instead. Locations
 * are built from presets, from URLs or from explicit targets, and fake caches stand in for indexed
 * folders. Paths are compared by whole components throughout, which several cases probe with names
 * that merely begin alike.
 */
#include "query/SearchLocation.h"

#include "platform/fs/FSUtilities.h"
#include "tests/query/FakeCache.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using test::FakeCache;

// Four disks whose flags differ so that each preset picks its own subset. The home folder lies on
// the root volume, and the disk image has no entry in the name table.
VolumeModel linuxVolumes()
{
    const DiskInfo root{.url = "/", .isMacFS = true, .isLocal = true, .isInternal = true};
    const DiskInfo usb{.url = "/media/u/USB", .isLocal = true};
    // Both a backup and not local, so this one disk belongs to two presets.
    const DiskInfo nas{.url = "/mnt/nas", .isBackup = true, .isLocal = false};
    // Not marked internal, yet the tests expect it among the Mac disks and not among the external
    // ones.
    const DiskInfo image{.url = "/mnt/img", .isMacFS = true, .isLocal = true, .isDiskImage = true};
    return VolumeModel({root, usb, nas, image}, "/home/u",
                       {{"/", "Root"}, {"/media/u/USB", "USB"}, {"/mnt/nas", "NAS"}});
}

TEST(SearchLocation, PresetsNamesAndVolumes)
{
    const VolumeModel model = linuxVolumes();
    // The list equals the Mac, external, network and backup sets joined in that order. Duplicates
    // are kept, so the NAS appears once as a network disk and once as a backup.
    EXPECT_EQ(urls(SearchLocationURLSet::allDisks, model),
              (std::vector<std::string>{"/", "/mnt/img", "/media/u/USB", "/mnt/nas", "/mnt/nas"}));
    EXPECT_EQ(urls(SearchLocationURLSet::macDisks, model), (std::vector<std::string>{"/", "/mnt/img"}));
    EXPECT_EQ(urls(SearchLocationURLSet::networkDisks, model), (std::vector<std::string>{"/mnt/nas"}));
    EXPECT_EQ(urls(SearchLocationURLSet::backups, model), (std::vector<std::string>{"/mnt/nas"}));
    EXPECT_EQ(urls(SearchLocationURLSet::external, model), (std::vector<std::string>{"/media/u/USB"}));

    const SearchLocation home = SearchLocation::fromPreset(SearchLocationURLSet::home, std::nullopt, model);
    // Without a name of its own a location takes that of its preset; one made from URLs takes the
    // last path component, and one without URLs has an empty name.
    EXPECT_EQ(home.locationName(), "home");
    EXPECT_EQ(home.locationURLs(), (std::vector<std::string>{"/home/u"}));
    EXPECT_EQ(SearchLocation::fromURLs({}, std::nullopt).locationName(), "");
    EXPECT_EQ(SearchLocation::fromURLs({"/home/u/Documents"}, std::nullopt).locationName(), "Documents");
    // Turning a set into its name and back must give the same set.
    for (auto set : {SearchLocationURLSet::allDisks, SearchLocationURLSet::external})
        EXPECT_EQ(searchLocationURLSet(locationName(set)), set);
}

TEST(SearchLocation, ComponentBoundaryContainment)
{
    const VolumeModel model = linuxVolumes();
    const SearchLocation home = SearchLocation::fromPreset(SearchLocationURLSet::home, std::nullopt, model);
    EXPECT_TRUE(home.pathIsInLocation("/home/u/x", model));
    // The folder itself counts as inside the location, not just what lies below it.
    EXPECT_TRUE(home.pathIsInLocation("/home/u", model));
    // "/home/uv" begins with the characters of "/home/u" but is another folder, so a plain prefix
    // test would wrongly accept it.
    EXPECT_FALSE(home.pathIsInLocation("/home/uv/x", model));

    const SearchLocation folder = SearchLocation::fromURLs({"/home/u"}, std::nullopt);
    EXPECT_TRUE(folder.pathIsInLocation("/home/u/x", model));
    EXPECT_FALSE(folder.pathIsInLocation("/home/uv/x", model));

    // "/" is the root file system: other mounted volumes are not in it.
    const SearchLocation root = SearchLocation::fromURLs({"/"}, std::nullopt);
    EXPECT_TRUE(root.pathIsInLocation("/etc/hosts", model));
    // No volume of the model is mounted at /home, so the home folder belongs to the root file
    // system, unlike the USB path below.
    EXPECT_TRUE(root.pathIsInLocation("/home/u/x", model));
    EXPECT_FALSE(root.pathIsInLocation("/media/u/USB/x", model));
    EXPECT_TRUE(
        SearchLocation::fromURLs({"/media/u/USB"}, std::nullopt).pathIsInLocation("/media/u/USB/x", model));

    // A location without targets contains nothing, rather than everything.
    EXPECT_FALSE(SearchLocation::fromURLs({}, std::nullopt).pathIsInLocation("/x", model));
}

TEST(SearchLocation, CachesInTheLocation)
{
    const VolumeModel model = linuxVolumes();
    // One cache inside the home folder, one outside it and one with no folder at all.
    auto docs = std::make_shared<FakeCache>("Docs", "/home/u/Documents");
    auto other = std::make_shared<FakeCache>("Other", "/srv/data");
    auto loose = std::make_shared<FakeCache>("Loose", std::nullopt);

    // A folder with a non-explicit cache of it: the cache takes no part in the path test.
    const SearchLocation folderAndCache(
        {SearchTarget::url("/home/u/Documents"), SearchTarget::offline(other, false)}, std::nullopt);
    EXPECT_FALSE(folderAndCache.pathIsInLocation("/srv/data/x", model));
    // Only non-explicit caches: each cache is asked.
    const SearchLocation onlyCaches({SearchTarget::offline(other, false)}, std::nullopt);
    EXPECT_TRUE(onlyCaches.pathIsInLocation("/srv/data/x", model));
    EXPECT_FALSE(onlyCaches.includesExplicitCache());

    const SearchLocation home = SearchLocation::fromURLs({"/home/u"}, std::nullopt);
    // The cache without a folder is left out, since there is no path to place in the location.
    EXPECT_EQ(home.cachesForLocations({docs, other, loose}),
              (std::vector<std::shared_ptr<const CacheVC_IndexInterface>>{docs}));
    // "/home/u/Doc" is a prefix of "/home/u/Documents" as text only, so the cache does not match.
    const SearchLocation homeLike = SearchLocation::fromURLs({"/home/u/Doc"}, std::nullopt);
    EXPECT_TRUE(homeLike.cachesForLocations({docs}).empty());
    const SearchLocation explicitCache({SearchTarget::offline(docs, true), SearchTarget::url("/home")},
                                       std::nullopt);
    // The same cache counts twice: once as the explicit target and once because its folder lies
    // below /home. The result is not made unique.
    EXPECT_EQ(explicitCache.cachesForLocations({docs}).size(), 2u);
    EXPECT_TRUE(explicitCache.includesExplicitCache());
}

TEST(SearchLocation, EqualityAndBestMatch)
{
    const VolumeModel model = linuxVolumes();
    const SearchLocation loc =
        SearchLocation::fromPreset(SearchLocationURLSet::home, std::string("Mine"), model);
    const SearchLocation sameTargets = SearchLocation::fromURLs({"/home/u"}, std::string("other name"));
    // Equality looks at the targets alone: neither the name nor the preset the location came from
    // matters.
    EXPECT_EQ(loc, sameTargets);
    // The order of the targets does matter.
    EXPECT_NE(SearchLocation::fromURLs({"/a", "/b"}, std::nullopt),
              SearchLocation::fromURLs({"/b", "/a"}, std::nullopt));

    const SearchLocation l2 = SearchLocation::fromPreset(SearchLocationURLSet::home, std::nullopt, model);
    // Entries 1 and 2 both equal loc, but entry 2 was also made from the same preset and wins
    // despite coming later. If none has that, the first equal entry is taken, hence 1 below. Empty
    // entries are passed over, and with no equal entry there is no index.
    EXPECT_EQ(SearchLocation::bestMatchIndex(loc, {std::nullopt, sameTargets, l2}), 2u);
    EXPECT_EQ(SearchLocation::bestMatchIndex(loc, {std::nullopt, sameTargets, sameTargets}), 1u);
    EXPECT_EQ(
        SearchLocation::bestMatchIndex(loc, {std::nullopt, SearchLocation::fromURLs({"/x"}, std::nullopt)}),
        std::nullopt);

    auto cache = std::make_shared<FakeCache>("C", "/c");
    // Whether a cache was chosen explicitly is not part of a target's identity. The kind of target
    // is, so the cache of /c differs from the URL /c.
    EXPECT_EQ(SearchTarget::offline(cache, true), SearchTarget::offline(cache, false));
    EXPECT_FALSE(SearchTarget::offline(cache, true) == SearchTarget::url("/c"));
}

TEST(SearchLocation, SharedModelIsThePlatformsOwn)
{
    // Must come first: it drops any model set earlier, so that the calls without a model argument
    // fall back on the platform's. The shared model is global, so this outlasts the test.
    VolumeModel::setShared(nullptr);
    const SearchLocation home = SearchLocation::fromPreset(SearchLocationURLSet::home, std::nullopt);
    EXPECT_EQ(home.locationURLs(), (std::vector<std::string>{FSUtilities::userHomeDirectory().value_or("")}));
    EXPECT_EQ(VolumeModel::shared()->volumeRootOfPath("/"), "/");
}

TEST(SearchLocation, MenuEntries)
{
    // Paths that sort in number order, so that the n-th entry is disk n.
    std::vector<DiskInfo> volumes;
    std::map<std::string, std::string> names;
    for (int i = 0; i < 12; ++i) {
        // The leading zero keeps text order and number order the same; "/mnt/d10" would otherwise
        // sort before "/mnt/d2".
        const std::string path = i == 0 ? "/" : "/mnt/d" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        volumes.push_back(DiskInfo{.url = path});
        names[path] = "Disk " + std::to_string(i);
    }
    // The thirteenth volume has no name, and the twelve entries expected below show that it gets
    // none in the menu.
    volumes.push_back(DiskInfo{.url = "/mnt/unnamed"});
    const VolumeModel model(volumes, "/home/u", names);
    // The callback tells which volumes are cached. Here it is only disk 3, the one entry with a
    // suffix.
    const auto entries =
        searchLocationPopupEntries([](const std::string& d) { return d == "/mnt/d03"; }, model);
    ASSERT_EQ(entries.size(), 12u);
    // Key equivalents are single digits, so entries 0 to 9 have one and the eleventh entry has
    // none.
    EXPECT_EQ(entries[0].keyEquivalent, "0");
    EXPECT_EQ(entries[9].keyEquivalent, "9");
    EXPECT_EQ(entries[10].keyEquivalent, std::nullopt);
    EXPECT_EQ(entries[3].suffix, " (Caching)");
    EXPECT_EQ(entries[4].suffix, "");
    EXPECT_EQ(entries[5].location.locationURLs(), (std::vector<std::string>{"/mnt/d05"}));

    using State = CacheVC_IndexInterface::BuildState;
    // A cache of a whole disk and one without a target show a drive, a cache of a folder a folder.
    const auto caches =
        cachedLocationsPopupEntries({std::make_shared<FakeCache>("A", "/mnt/d05", State::waitingToBuild),
                                     std::make_shared<FakeCache>("B", std::nullopt, State::building),
                                     std::make_shared<FakeCache>("C", "/mnt/d05/work", State::none)},
                                    model);
    ASSERT_EQ(caches.size(), 3u);
    EXPECT_EQ(caches[0].iconSymbol, "externaldrive");
    EXPECT_EQ(caches[1].iconSymbol, "externaldrive");
    EXPECT_EQ(caches[2].iconSymbol, "folder");
    // The suffix follows the build state: waiting gives "Queued" and building gives "Updating".
    // With neither under way it shows the date of the cache.
    EXPECT_EQ(caches[0].suffix, " (Queued)");
    EXPECT_EQ(caches[1].suffix, " (Updating)");
    EXPECT_EQ(caches[2].suffix, " (Cached 3 Jan)");
    // Picking a cache from this menu makes it an explicit target, and the location is named after
    // the cache, not after its folder "work".
    EXPECT_TRUE(caches[2].location.includesExplicitCache());
    EXPECT_EQ(caches[2].location.locationName(), "C");
}

} // namespace
} // namespace tarnivo
