#include "platform/fs/FileBytes.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {
namespace {

void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// As bytes and as text alike.
TEST(FileBytes, ReadsTheWholeFileUpToItsLimit)
{
    test::TempFolder folder;
    const std::string big(200'000, 'x');
    writeFile(folder.path / "empty", "");
    writeFile(folder.path / "small", "abc");
    writeFile(folder.path / "big", big);
    struct Case {
        const char* name;
        std::uint64_t limit;
        std::optional<std::string> bytes; // none: EFBIG
    } cases[] = {
        {"empty", UINT64_MAX, ""},    {"small", UINT64_MAX, "abc"}, {"small", 3, "abc"},
        {"small", 2, std::nullopt},   {"big", UINT64_MAX, big},     {"big", 199'999, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
        const auto read = readFileBytes(folder.path / c.name, c.limit);
        const auto text = readFileText(folder.path / c.name, c.limit);
        if (c.bytes) {
            ASSERT_TRUE(read);
            EXPECT_EQ(std::string(read->begin(), read->end()), *c.bytes);
            ASSERT_TRUE(text);
            EXPECT_EQ(*text, *c.bytes);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().code, EFBIG);
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error().code, EFBIG);
        }
    }
    // Files that claim no size are read to their end.
    const auto status = readFileBytes("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->empty());
    EXPECT_FALSE(readFileBytes(folder.path));
    EXPECT_FALSE(readFileBytes(folder.path / "missing"));
}

// Only regular files are read, whether or not a listing said the path was one: a FIFO without a
// writer, devices behind ".txt" links and a folder are refused at once, and what they are is said.
TEST(FileBytes, OnlyRegularFilesAreOpened)
{
    test::TempFolder folder;
    ASSERT_EQ(::mkfifo((folder.path / "pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder.path / "zero.txt");
    std::filesystem::create_symlink("/dev/null", folder.path / "null.txt");
    writeFile(folder.path / "real.txt", "words");
    std::filesystem::create_symlink(folder.path / "real.txt", folder.path / "link.txt");
    for (const Listed listed : {Listed::unknown, Listed::regular}) {
        SCOPED_TRACE(listed == Listed::regular ? "listed as regular" : "not listed");
        for (const char* name : {"pipe.txt", "zero.txt", "null.txt", "."}) {
            SCOPED_TRACE(name);
            const auto file = folder.path / name;
            const auto opened = RegularFile::open(file, listed);
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().code, EINVAL);
            EXPECT_EQ(opened.error().message, file.string() + ": not a regular file");
            EXPECT_FALSE(readFileBytes(file, UINT64_MAX, listed));
        }
        for (const char* name : {"real.txt", "link.txt"}) {
            SCOPED_TRACE(name);
            const auto opened = RegularFile::open(folder.path / name, listed);
            ASSERT_TRUE(opened);
            EXPECT_EQ(opened->status().st_size, 5);
            const auto read = readFileBytes(folder.path / name, UINT64_MAX, listed);
            ASSERT_TRUE(read);
            EXPECT_EQ(std::string(read->begin(), read->end()), "words");
        }
        const auto missing = RegularFile::open(folder.path / "missing.txt", listed);
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().code, ENOENT);
    }
}

// Reading must not evict what another reader (or the writer) had in the page cache.
TEST(FileBytes, AFileAlreadyInThePageCacheStaysThere)
{
    test::TempFolder folder;
    const auto file = folder.path / "cached";
    writeFile(file, std::string(64 * 4096, 'y'));
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::fsync(fd);
    ASSERT_TRUE(readFileBytes(file));
    const std::size_t length = 64 * 4096;
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    std::vector<unsigned char> resident(64);
    ASSERT_EQ(::mincore(mapped, length, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }), 64);
    ::munmap(mapped, length);
    ::close(fd);
}

// Where the cache holds part of a file, the read drops only the pages it brought in: a read that can't
// take the file wholly from the cache must not evict the pages that were there.
TEST(FileBytes, AFilePartlyInThePageCacheKeepsThePartThatWasThere)
{
    test::TempFolder folder;
    const auto file = folder.path / "partly";
    constexpr std::size_t pages = 16;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    writeFile(file, std::string(pages * page, 'y'));
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // All but the first page in the cache: the file is written out and dropped, and its rest read back.
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::string rest((pages - 1) * page, '\0');
    ASSERT_EQ(::pread(fd, rest.data(), rest.size(), static_cast<off_t>(page)), static_cast<ssize_t>(rest.size()));
    const auto resident = [&] {
        std::string marks;
        void* mapped = ::mmap(nullptr, pages * page, PROT_READ, MAP_SHARED, fd, 0);
        std::vector<unsigned char> answer(pages);
        if (mapped == MAP_FAILED || ::mincore(mapped, pages * page, answer.data()) != 0)
            marks = std::string("not told: ") + std::strerror(errno);
        else
            for (const unsigned char r : answer)
                marks += (r & 1) ? '#' : '.';
        if (mapped != MAP_FAILED)
            ::munmap(mapped, pages * page);
        return marks;
    };
    const std::string before = resident();
    if (before != "." + std::string(pages - 1, '#')) {
        ::close(fd);
        GTEST_SKIP() << "the file system keeps its pages as they were: " << before;
    }
    ASSERT_TRUE(readFileBytes(file));
    // Dropping the page the read brought in is a request the kernel may put off (a page just read can
    // still be on its way to the lists it drops from); the pages that were there must stay.
    EXPECT_EQ(resident().substr(1), std::string(pages - 1, '#'));
    ::close(fd);
}

} // namespace
} // namespace tarnivo
