/*
 * Checks the ids handed out for media paths and the items built from them. One IDToURLCollection
 * feeds its ids into urlsToContainers, which turns paths into file or folder items whose titles,
 * addresses and XML are then compared as exact text. These tests use real files in a temporary
 * folder, because sizes and child counts come from disk. Sorting and protocol info are checked on
 * bare names.
 */
#include <gtest/gtest.h>

#include "network/media/IDToURLCollection.h"
#include "network/media/MediaItems.h"
#include "tests/network_media/MediaCatalogTestSupport.h"

namespace tarnivo {
namespace {

TEST(IDToURLCollection, HandsOutHexadecimalIdsOnceAndLooksThemUpExactly)
{
    IDToURLCollection ids;
    std::vector<std::string> handedOut;
    // Sixteen ids tell hexadecimal from decimal: the tenth is iA and the sixteenth i10.
    for (int i = 1; i <= 16; ++i)
        handedOut.push_back(ids.addURL("/m/file" + std::to_string(i)));
    EXPECT_EQ(handedOut[0], "i1");
    EXPECT_EQ(handedOut[9], "iA");
    EXPECT_EQ(handedOut[15], "i10");
    EXPECT_EQ(ids.addURL("/m/file1"), "i1");
    EXPECT_EQ(ids.addURL("/m/new"), "i11"); // the repeat did not advance the counter
    EXPECT_EQ(ids.lookupURL("iA"), std::filesystem::path("/m/file10"));
    // i0 and i12 lie just outside the range handed out so far, i1 to i11. The others differ from a
    // real id in case, prefix or a leading blank, so the lookup must not normalise its input.
    for (const std::string unknown : {"i0", "", "ia", "i12", "A", " i1"})
        EXPECT_FALSE(ids.lookupURL(unknown)) << unknown;
    // A trailing slash makes another key: paths are told apart by their text.
    EXPECT_NE(ids.addURL("/m/folder/"), ids.addURL("/m/folder"));
}

TEST(IDToURLCollection, NeverGivesTwoUrlsOneIdAcrossThreads)
{
    IDToURLCollection ids;
    std::vector<std::thread> threads;
    std::vector<std::vector<std::string>> seen(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread fills only its own list, so the collection is the only thing the threads
            // share.
            for (int i = 0; i < 500; ++i)
                seen[t].push_back(ids.addURL("/m/" + std::to_string(t) + "/" + std::to_string(i)));
        });
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> all;
    for (const auto& list : seen)
        all.insert(list.begin(), list.end());
    // 4 threads times 500 paths make 2000 ids, and 2000 is 7D0 in hexadecimal. With i7D0 present
    // and i7D1 absent, no number was skipped or given twice.
    EXPECT_EQ(all.size(), 2000u);
    EXPECT_TRUE(all.contains("i7D0") && !all.contains("i7D1"));
}

TEST(MediaItems, TitlesAreStrippedForFilesAndEscapedForFolders)
{
    test::TempFolder folder;
    const auto file = test::touch(folder.path / "Tom & Jerry (1940).mkv", 42);
    const auto sub = folder.path / "Tom & Jerry (1940)";
    std::filesystem::create_directory(sub);
    IDToURLCollection ids;
    const auto items = urlsToContainers({file, sub}, "p", ids, {"192.168.1.20", 50001});
    ASSERT_EQ(items.size(), 2u);
    // By title: "Tom  Jerry" (two blanks) comes before "Tom &amp;".
    const auto& item = std::get<FileItem>(items[0]);
    const auto& container = std::get<FolderItem>(items[1]);
    EXPECT_EQ(item.title, "Tom  Jerry 1940.mkv");
    EXPECT_EQ(container.title, "Tom &amp; Jerry &#40;1940&#41;");
    EXPECT_EQ(item.url, "http://192.168.1.20:50001/file/" + item.id + "/");
    EXPECT_EQ(item.toXML(), "<item id=\"" + item.id + "\" parentID=\"p\" restricted=\"1\">\n"
                            "<dc:title>Tom  Jerry 1940.mkv</dc:title>\n"
                            "<res size=\"42\" protocolInfo=\"http-get:*:video/quicktime:\">" + item.url + "</res>\n"
                            "<upnp:class>object.item.videoItem</upnp:class>\n"
                            "</item>\n");
    EXPECT_EQ(container.toXML(), "<container id=\"" + container.id +
                                     "\" parentID=\"p\" restricted=\"1\" searchable=\"0\" childCount=\"0\">\n"
                                     "<dc:title>Tom &amp; Jerry &#40;1940&#41;</dc:title>\n"
                                     "<upnp:class>object.container.storageFolder</upnp:class>\n"
                                     "</container>\n");
}

TEST(MediaItems, ProtocolInfoByType)
{
    struct Case {
        const char* name;
        const char* info;
    } cases[] = {
        {"song.mp3", "http-get:*:audio/quicktime:"}, {"movie.mp4", "http-get:*:video/quicktime:"},
        {"notes.txt", "http-get:*:video/quicktime:"}, {"noextension", "http-get:*:video/quicktime:"},
    };
    // Only the audio extension changes the answer; an unknown extension and a missing one both
    // count as video.
    for (const auto& c : cases)
        EXPECT_EQ(FileItem::protocolInfo(c.name), c.info) << c.name;
}

TEST(MediaItems, TitleOrderIsStableAndIgnoresCaseButNotNumbers)
{
    std::vector<MediaItemCanBeXML> items;
    for (const char* name : {"beta", "Alpha", "alpha", "Episode 9", "Episode 10"})
        items.emplace_back(FolderItem{name, "0", 0, name});
    sortByTitle(items);
    std::vector<std::string> titles;
    for (const auto& item : items)
        titles.push_back(title(item));
    // "Alpha" stays before "alpha" because they compare equal and went in that way round. "Episode
    // 10" precedes "Episode 9" because the character 1 sorts before 9.
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "alpha", "beta", "Episode 10", "Episode 9"}));
}

TEST(MediaItems, UsableItemsAreTheVisibleFilesOfTheTopLevel)
{
    test::TempFolder folder;
    test::touch(folder.path / "a.mp4");
    test::touch(folder.path / "b.txt");
    test::touch(folder.path / ".hidden.mp4");
    test::touch(folder.path / "sub" / "deep.mp4");
    std::filesystem::create_directory(folder.path / "App.app");
    auto items = useableItemsInDirectory(folder.path);
    // A directory is read in no fixed order, so the result is sorted before it is compared.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::filesystem::path>{folder.path / "a.mp4", folder.path / "b.txt"}));
    EXPECT_TRUE(useableItemsInDirectory(folder.path / "missing").empty());

    IDToURLCollection ids;
    const auto listed = urlsToContainers({folder.path / "sub"}, "0", ids, {});
    // The one child is deep.mp4, which the listing of the parent folder left out.
    EXPECT_EQ(std::get<FolderItem>(listed.at(0)).childCount, 1);
    EXPECT_EQ(lastPathComponent("/a/b/"), "b");
}

} // namespace
} // namespace tarnivo
