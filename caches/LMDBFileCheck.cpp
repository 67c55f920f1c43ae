/*
 * Walks an LMDB data file with plain reads instead of a mapping and throws at the first structural
 * fault. The checker picks the newer meta page, walks the main tree, descends into the named
 * databases it meets there, and then walks the free list. Tree and overflow pages are recorded in
 * used_ as they are reached, and the free page numbers are compared with that set at the end. The
 * quick test reads just the magic number.
 */
#include "caches/LMDBFileCheck.h"

#include "caches/LMDBError.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <lmdb.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace tarnivo {

namespace {

// On-disk layout of LMDB 0.9 data files (64-bit builds).
constexpr std::uint32_t metaMagic = 0xBEEFC0DE;
constexpr std::uint32_t dataVersion = 1;
// Page header: page number at 0, flags at 10, then the lower and upper bounds at 12 and 14, or a
// 32-bit page count at 12 on an overflow page.
constexpr std::size_t pageHeaderSize = 16;
// Node header: four 16-bit fields, which are the low and high size halves, the flags and the key
// size.
constexpr std::size_t nodeHeaderSize = 8;
// A database record holds its flags at offset 4 and its root page number in the last 8 bytes, at
// offset 40.
constexpr std::size_t dbRecordSize = 48;
constexpr std::uint16_t pBranch = 0x01, pLeaf = 0x02, pOverflow = 0x04, pMeta = 0x08, pLeaf2 = 0x20,
                        pSubp = 0x40;
constexpr std::uint16_t fBigData = 0x01, fSubData = 0x02, fDupData = 0x04;
// The root number LMDB stores for an empty tree.
constexpr std::uint64_t invalidPage = ~std::uint64_t(0);
// Bounds the recursion of walk on a damaged file.
constexpr int maxDepth = 32;
constexpr std::size_t maxKeySize = 511;

[[noreturn]] void fail(const std::string& why)
{
    throw LMDBError(LMDBError::Kind::corrupted, MDB_CORRUPTED, "Damaged cache file: " + why);
}

// Copies because an offset may not suit T's alignment. There is no bounds check here, so the
// caller must first know that at + sizeof(T) lies inside the buffer.
template <typename T> T load(const std::vector<std::uint8_t>& page, std::size_t at)
{
    T v;
    std::memcpy(&v, page.data() + at, sizeof v);
    return v;
}

struct Meta {
    std::uint32_t pageSize;
    std::uint64_t freeRoot, mainRoot, lastPage, txnid;
    std::uint16_t mainFlags;
};

// Meant for one run per instance, since used_ and freePages_ keep what a run gathered.
class Checker {
  public:
    Checker(int fd, std::uint64_t fileSize) : fd_(fd), fileSize_(fileSize) {}

    std::vector<std::string> namedDatabases;

    void run()
    {
        const Meta m0 = readMeta(0, 0);
        // The second meta page starts one page into the file, and the page size is known only
        // after reading the first.
        const Meta m1 = readMeta(m0.pageSize, 1);
        if (m1.pageSize != m0.pageSize)
            fail("the two meta pages disagree on the page size");
        // LMDB writes its meta pages in turn, so the higher transaction number marks the newer
        // state.
        const Meta& meta = m0.txnid < m1.txnid ? m1 : m0;
        pageSize_ = meta.pageSize;
        lastPage_ = meta.lastPage;
        // Pages count from 0, so a file of 40960 bytes with 4096-byte pages allows a last page of
        // 9. The subtraction cannot wrap, because reading the second meta page already required
        // more than one page of file.
        if (lastPage_ < 1 || lastPage_ > fileSize_ / pageSize_ - 1)
            fail("the file is shorter than its used pages (truncated)");
        // walk understands plain keys and values only, so a database with key-order or duplicate
        // options is refused.
        if (meta.mainFlags != 0)
            fail("unexpected main database flags");
        walk(meta.mainRoot, Tree::main, 0);
        walk(meta.freeRoot, Tree::freeList, 0);
        // Has to follow both walks, because used_ is complete only then.
        for (std::uint64_t pg : freePages_) {
            if (pg < 2 || pg > lastPage_ || used_.contains(pg))
                fail("the free list names a page in use");
        }
    }

  private:
    enum class Tree { main, named, freeList };

    // Needs pageSize_, which run sets after both meta pages are read; readMeta therefore calls
    // readAt directly.
    std::vector<std::uint8_t> readPage(std::uint64_t pgno, std::size_t count = 1)
    {
        std::vector<std::uint8_t> buf(pageSize_ * count);
        readAt(buf, pgno * pageSize_);
        return buf;
    }

    // pread may return fewer bytes than asked, so this loops until the buffer is full. A return of
    // 0 means the file ended early and fails like an error.
    void readAt(std::vector<std::uint8_t>& buf, std::uint64_t offset)
    {
        std::size_t done = 0;
        while (done < buf.size()) {
            const ssize_t n =
                pread(fd_, buf.data() + done, buf.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail("the file could not be read");
            done += static_cast<std::size_t>(n);
        }
    }

    Meta readMeta(std::uint64_t offset, int index)
    {
        // The meta record takes 136 bytes: 24 for magic, version, address and map size, two
        // database records of 48, then the last page and the transaction number at 8 each.
        if (fileSize_ < offset + pageHeaderSize + 136)
            fail("the file is too short for its meta pages (truncated)");
        std::vector<std::uint8_t> p(pageHeaderSize + 136);
        readAt(p, offset);
        if (!(load<std::uint16_t>(p, 10) & pMeta) || load<std::uint32_t>(p, 16) != metaMagic)
            fail("meta page " + std::to_string(index) + " is not an LMDB meta page");
        if (load<std::uint32_t>(p, 20) != dataVersion)
            fail("unsupported LMDB data version");
        const std::size_t dbs = pageHeaderSize + 24;
        Meta m;
        m.pageSize = load<std::uint32_t>(p, dbs); // kept in the free database's pad field
        // Later code divides by this size and allocates with it. n & (n - 1) is 0 for a power of
        // two: 4096 & 4095 gives 0, but 5000 & 4999 gives 4992.
        if (m.pageSize < 512 || m.pageSize > 65536 || (m.pageSize & (m.pageSize - 1)) != 0)
            fail("bad page size");
        m.freeRoot = load<std::uint64_t>(p, dbs + 40);
        m.mainFlags = load<std::uint16_t>(p, dbs + dbRecordSize + 4);
        m.mainRoot = load<std::uint64_t>(p, dbs + dbRecordSize + 40);
        m.lastPage = load<std::uint64_t>(p, dbs + 2 * dbRecordSize);
        m.txnid = load<std::uint64_t>(p, dbs + 2 * dbRecordSize + 8);
        return m;
    }

    // Pages 0 and 1 are the meta pages, so no tree may own them. The failed insert also stops a
    // page that points back to its ancestor from being walked endlessly.
    void claim(std::uint64_t pgno)
    {
        if (pgno < 2 || pgno > lastPage_)
            fail("a page number is out of range");
        if (!used_.insert(pgno).second)
            fail("a page is reached twice");
    }

    // Reads an overflow run and returns its payload (the bytes after the first page's header).
    std::vector<std::uint8_t> overflow(std::uint64_t pgno, std::uint64_t dataSize)
    {
        if (pgno < 2 || pgno > lastPage_)
            fail("an overflow page number is out of range");
        const std::vector<std::uint8_t> head = readPage(pgno);
        if (!(load<std::uint16_t>(head, 10) & pOverflow))
            fail("an overflow page has the wrong type");
        const std::uint32_t pages = load<std::uint32_t>(head, 12);
        // Only the first page of a run has a header, so 2 pages of 4096 bytes hold 8176 bytes.
        // Checking the count against lastPage_ before the full read also limits the buffer to the
        // file's size.
        if (pages < 1 || pages > lastPage_ - pgno + 1 ||
            dataSize > std::uint64_t(pages) * pageSize_ - pageHeaderSize)
            fail("an overflow run is out of range");
        for (std::uint64_t i = 0; i < pages; ++i)
            claim(pgno + i);
        std::vector<std::uint8_t> all = readPage(pgno, pages);
        return std::vector<std::uint8_t>(all.begin() + pageHeaderSize,
                                         all.begin() +
                                             static_cast<std::ptrdiff_t>(pageHeaderSize + dataSize));
    }

    // A record is a count followed by that many page numbers, 8 bytes each, so 24 bytes must start
    // with the count 2.
    void checkFreeRecord(const std::vector<std::uint8_t>& data)
    {
        if (data.size() < 8 || data.size() % 8 != 0)
            fail("a free-list record has a bad size");
        const std::uint64_t n = load<std::uint64_t>(data, 0);
        if (n != data.size() / 8 - 1)
            fail("a free-list record has a bad count");
        for (std::uint64_t i = 1; i <= n; ++i) {
            const std::uint64_t pg = load<std::uint64_t>(data, 8 * i);
            // The set is shared by all records, so a page listed in two different records is
            // caught too.
            if (!freePages_.insert(pg).second)
                fail("the free list repeats a page");
        }
    }

    // Checks a page and everything below it. Depth restarts at 0 for a named database, but a named
    // database inside another is refused, so at most two trees are nested on the stack.
    void walk(std::uint64_t pgno, Tree tree, int depth)
    {
        if (pgno == invalidPage)
            return;
        if (depth >= maxDepth)
            fail("a tree is too deep");
        // Claimed before reading, so the range check comes ahead of the file offset computed from
        // the number.
        claim(pgno);
        const std::vector<std::uint8_t> page = readPage(pgno);
        if (load<std::uint64_t>(page, 0) != pgno)
            fail("a page has the wrong number");
        const std::uint16_t flags = load<std::uint16_t>(page, 10);
        // Overflow pages are reached through a node's large value, not as tree pages; the leaf2
        // and sub-page types belong to duplicate-sorted databases.
        if (flags & (pLeaf2 | pSubp | pOverflow | pMeta))
            fail("a page has an unexpected type");
        const bool branch = flags & pBranch, leaf = flags & pLeaf;
        if (branch == leaf)
            fail("a page is neither branch nor leaf");
        const std::uint16_t lower = load<std::uint16_t>(page, 12), upper = load<std::uint16_t>(page, 14);
        // lower ends the array of 2-byte node offsets and upper starts the node area. A lower of
        // 20 means (20 - 16) / 2 = 2 keys.
        if (lower < pageHeaderSize || lower > upper || upper > pageSize_ || (lower - pageHeaderSize) % 2 != 0)
            fail("a page has bad bounds");
        const std::size_t keys = (lower - pageHeaderSize) / 2;
        if (keys == 0)
            fail("a page is empty");
        for (std::size_t i = 0; i < keys; ++i) {
            const std::size_t at = load<std::uint16_t>(page, pageHeaderSize + 2 * i);
            if (at < upper || at % 2 != 0 || at + nodeHeaderSize > pageSize_)
                fail("a node lies outside its page");
            const std::uint16_t lo = load<std::uint16_t>(page, at), hi = load<std::uint16_t>(page, at + 2);
            const std::uint16_t nodeFlags = load<std::uint16_t>(page, at + 4);
            const std::size_t keySize = load<std::uint16_t>(page, at + 6);
            const std::size_t dataAt = at + nodeHeaderSize + keySize;
            if (keySize > maxKeySize || dataAt > pageSize_)
                fail("a key lies outside its page");
            if (branch) {
                // A branch node has no value, so its size and flag fields together form a 48-bit
                // child page number: lo 5, hi 1 and flags 0 give 65541.
                walk(lo | (std::uint64_t(hi) << 16) | (std::uint64_t(nodeFlags) << 32), tree, depth + 1);
                continue;
            }
            const std::uint64_t dataSize = lo | (std::uint64_t(hi) << 16);
            // fDupData is a known bit but is refused, as duplicates are stored in a form walk does
            // not read.
            if (nodeFlags & ~(fBigData | fSubData | fDupData) || nodeFlags & fDupData)
                fail("a node has unexpected flags");
            std::vector<std::uint8_t> data;
            if (nodeFlags & fBigData) {
                // A large value leaves an 8-byte overflow page number in the node, while dataSize
                // still gives the full length.
                if (nodeFlags & fSubData || dataAt + 8 > pageSize_)
                    fail("a large value lies outside its page");
                data = overflow(load<std::uint64_t>(page, dataAt), dataSize);
            } else {
                if (dataAt + dataSize > pageSize_)
                    fail("a value lies outside its page");
                // Inline values of a named database are only bounds-checked, since nothing below
                // reads their bytes.
                if (tree != Tree::named)
                    data.assign(page.begin() + static_cast<std::ptrdiff_t>(dataAt),
                                page.begin() + static_cast<std::ptrdiff_t>(dataAt + dataSize));
            }
            if (tree == Tree::freeList) {
                checkFreeRecord(data);
            } else if (nodeFlags & fSubData) {
                if (tree != Tree::main || data.size() != dbRecordSize)
                    fail("a named database record is malformed");
                if (load<std::uint16_t>(data, 4) != 0)
                    fail("a named database has unexpected flags");
                // The node's key is the database name, and its length comes from the node because
                // no terminator is stored.
                namedDatabases.emplace_back(reinterpret_cast<const char*>(page.data() + at + nodeHeaderSize), keySize);
                walk(load<std::uint64_t>(data, 40), Tree::named, 0);
            }
        }
    }

    int fd_;
    std::uint64_t fileSize_;
    std::uint32_t pageSize_ = 0;
    std::uint64_t lastPage_ = 0;
    std::unordered_set<std::uint64_t> used_;
    std::unordered_set<std::uint64_t> freePages_;
};

} // namespace

// The descriptor stays open for the caller, and pread leaves its file position unchanged.
std::vector<std::string> LMDBFileCheck::verify(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        throw LMDBError(errno);
    if (st.st_size == 0)
        return {};
    Checker checker(fd, static_cast<std::uint64_t>(st.st_size));
    checker.run();
    // A member is not moved implicitly on return, so without std::move the list would be copied.
    return std::move(checker.namedDatabases);
}

bool LMDBFileCheck::looksLikeLMDBFile(const std::filesystem::path& file)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::uint32_t magic = 0;
    // The magic follows the 16-byte page header, so a file under 20 bytes gives a short read and
    // the answer false.
    const bool read = ::pread(fd, &magic, sizeof magic, pageHeaderSize) == static_cast<ssize_t>(sizeof magic);
    ::close(fd);
    return read && magic == metaMagic;
}

std::vector<std::string> LMDBFileCheck::verify(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw LMDBError(errno);
    try {
        auto names = verify(fd);
        ::close(fd);
        return names;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

} // namespace tarnivo
