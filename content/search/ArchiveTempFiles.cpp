/*
 * Takes archive members out as files in private folders and remembers the copies that can be
 * handed out again. extractMember makes a new folder, picks a safe file name and runs the
 * extractor; keptMember puts a table of earlier copies in front of it. The table's lock covers
 * just the lookup, while each entry's own lock is held through the extraction, so different
 * members can be extracted side by side. Entries last as long as the process; after removeAll
 * their files are gone, the stamp comparison fails and the next request extracts again.
 */
#include "content/search/ArchiveTempFiles.h"

#include "core/AppFolders.h"
#include "core/Uuid.h"

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::ArchiveTempFiles {

namespace {

Result<std::filesystem::path> underRuntime(std::string_view name)
{
    auto runtime = AppFolders::runtimeDirectory();
    if (!runtime)
        return runtime.error();
    return *runtime / std::string(name);
}

// A folder of ours, 0700, never through a link.
bool makePrivateFolder(const std::filesystem::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    // EEXIST also covers a plain file or a link. lstat looks at the name itself, so a link to a
    // folder is refused, as is another user's folder.
    struct stat st{};
    return errno == EEXIST && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// What tells one version of a file from another.
struct Stamp {
    // Device and inode help to notice a different file moved to the same path with equal size and
    // time.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0; // nanoseconds
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(const std::filesystem::path& file)
{
    // stat follows links, so an archive reached through a link is stamped by its target.
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The copy last made of one member, and the versions of the archive and of the copy then.
struct KeptCopy {
    // Must be held to read or change the other fields.
    std::mutex making; // one extraction of the member at a time
    std::filesystem::path file;
    std::optional<Stamp> archive;
    std::optional<Stamp> copy;
};

std::shared_ptr<KeptCopy> keptCopyFor(const std::string& key)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<KeptCopy>> copies;
    std::lock_guard hold(mutex);
    // A new key yields a null pointer, filled in below. Callers with equal keys share one object
    // and so one `making` lock.
    auto& kept = copies[key];
    if (!kept)
        kept = std::make_shared<KeptCopy>();
    return kept;
}

} // namespace

Result<std::filesystem::path> openDirectory()
{
    return underRuntime(openFolderName);
}

Result<std::filesystem::path> previewDirectory()
{
    return underRuntime(previewFolderName);
}

Result<std::filesystem::path> searchDirectory()
{
    return underRuntime(searchFolderName);
}

Result<std::filesystem::path> makeMemberFolder(const std::filesystem::path& base)
{
    if (!makePrivateFolder(base))
        return Error::posix(errno ? errno : EEXIST, "cannot make " + base.string());
    const auto folder = base / Uuid::random().toString();
    // Unlike the base, this folder must not exist yet: even EEXIST is an error.
    if (::mkdir(folder.c_str(), 0700) != 0)
        return Error::posix(errno, "cannot make " + folder.string());
    return folder;
}

std::string safeMemberFileName(std::string_view memberPath)
{
    while (!memberPath.empty() && (memberPath.back() == '/' || memberPath.back() == '\\'))
        memberPath.remove_suffix(1);
    const auto cut = memberPath.find_last_of("/\\");
    if (cut != std::string_view::npos)
        memberPath.remove_prefix(cut + 1);
    std::string name;
    // The cast keeps UTF-8 bytes from 0x80 up, which would be negative and dropped where char is
    // signed.
    for (const char c : memberPath)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            name += c;
    if (name.size() > 255) {
        // The last 255 bytes keep the extension; a character cut in two goes whole.
        std::size_t cut = name.size() - 255;
        // For 300 bytes the cut starts at 45; if bytes 45 and 46 continue a character, it moves to
        // 47 and 253 bytes remain.
        while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            ++cut;
        name.erase(0, cut);
    }
    // Tested last, because dropping control characters or cutting can itself leave an empty name
    // or "..".
    if (name.empty() || name == "." || name == "..")
        return "member";
    return name;
}

Result<std::filesystem::path> extractMember(const Result<std::filesystem::path>& base, const ContentExtractor& extractor,
                                            const std::filesystem::path& archive, const std::string& memberPath,
                                            const ContentProgress& progress)
{
    if (!base)
        return base.error();
    const auto folder = makeMemberFolder(*base);
    if (!folder)
        return folder.error();
    auto target = *folder / safeMemberFileName(memberPath);
    // A value here is the error text. Removing the whole folder also takes away a partly written
    // file.
    if (const auto error = extractor.extract(archive, memberPath, target, progress)) {
        std::error_code ignored;
        std::filesystem::remove_all(*folder, ignored);
        return Error{"Archive", 0, *error};
    }
    return target;
}

Result<std::filesystem::path> keptMember(const Result<std::filesystem::path>& base, const ContentExtractor& extractor,
                                         const std::filesystem::path& archive, const std::string& memberPath,
                                         const ContentProgress& progress)
{
    if (!base)
        return base.error();
    // A path can't contain NUL, so the separators keep different base, archive and member
    // combinations from giving the same key.
    const auto kept = keptCopyFor(base->string() + '\0' + archive.string() + '\0' + memberPath);
    std::lock_guard hold(kept->making);
    // Stamped before extracting: if the archive changes meanwhile, the older stamp is stored and
    // the next call extracts again.
    const auto archiveNow = stampOf(archive);
    // The test for a stored stamp matters, since two empty optionals compare equal and a missing
    // file would pass as unchanged.
    const bool copyUnchanged = kept->copy && stampOf(kept->file) == kept->copy;
    if (copyUnchanged && archiveNow && archiveNow == kept->archive)
        return kept->file;
    auto fresh = extractMember(base, extractor, archive, memberPath, progress);
    if (!fresh)
        return fresh;
    // Reached only after the new extraction succeeded, so a failure leaves the old copy and its
    // record alone. The parent is the folder made for that one copy.
    if (copyUnchanged) {
        std::error_code ignored;
        std::filesystem::remove_all(kept->file.parent_path(), ignored);
    }
    kept->file = *fresh;
    kept->archive = archiveNow;
    kept->copy = stampOf(*fresh);
    return fresh;
}

void removeAll()
{
    for (const auto& folder : {openDirectory(), previewDirectory(), searchDirectory()}) {
        // A folder whose path can't be found out is passed over, and the others are still removed.
        if (!folder)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(*folder, ignored);
    }
}

} // namespace tarnivo::ArchiveTempFiles
