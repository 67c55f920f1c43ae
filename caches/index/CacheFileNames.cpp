#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"

#include "caches/ContentIndexDB.h"
#include "core/LogFunc.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarnivo {

std::optional<std::filesystem::path> ContentIndex::availableURL(const std::filesystem::path& beside,
                                                                const std::string& withExtension)
{
    const auto folder = beside.parent_path();
    const auto base = beside.stem().string();
    for (int n = 0; n < 100; ++n) {
        auto candidate = folder / (base + (n == 0 ? "" : "-" + std::to_string(n)) + "." + withExtension);
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error)))
            return candidate;
    }
    return std::nullopt;
}

bool ContentIndex::adoptExtensionMatchingFormat()
{
    if (isOpen())
        return false;
    std::error_code error;
    if (!std::filesystem::exists(localDBFile, error))
        return false;
    const auto wanted = fileExtension(ContentIndexDB::looksLikeSQLiteFile(localDBFile));
    if (localDBFile.extension() == "." + wanted)
        return false;
    const auto renamed = availableURL(localDBFile, wanted);
    if (renamed)
        std::filesystem::rename(localDBFile, *renamed, error);
    if (!renamed || error) {
        LogFunc("Couldn't rename " + localDBFile.string() + " to " +
                (renamed ? renamed->filename().string() : localDBFile.stem().string() + "." + wanted) + ": " +
                (renamed ? error.message() : "no free name"));
        return false;
    }
    localDBFile = *renamed;
    return true;
}

bool ContentIndex::upgradeSharedCache(const std::filesystem::path& toRemote)
{
    const auto name = toRemote.filename().string();
    auto couldNotCreate = [&] {
        return ContentIndexError(Error{"NSCocoaErrorDomain", 512, "Couldn't create \u201c" + name + "\u201d."});
    };
    const bool hasContent = fileHasContent(toRemote);
    if (hasContent && !ContentIndexDB::looksLikeSQLiteFile(toRemote))
        throw ContentIndexError(Error{"ContentIndex", -3, "\u201c" + name + "\u201d isn't an upgraded Tarnivo cache."});
    // The local file is replaced below; an engine open on it would go on with the old one.
    if (isOpen())
        throw ContentIndexError(Error{"POSIX", EBUSY, localDBFile.filename().string() + " is in use."});
    // The new local name is settled before anything changes, so no step below can fail half-way.
    const auto newLocal = localDBFile.extension() == ".tncachedb" ? std::optional(localDBFile)
                                                                  : availableURL(localDBFile, "tncachedb");
    if (!newLocal)
        throw couldNotCreate();
    std::error_code error;
    if (!std::filesystem::exists(toRemote, error)) {
        const int fd = ::open(toRemote.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw couldNotCreate();
        ::close(fd);
    }
    // An upgraded file replaces the local copy only once it is copied in whole. The copy has shown
    // its own failure already.
    if (hasContent && !mirrorCopy(*services, toRemote, *newLocal))
        throw ContentIndexError(Error{"ContentIndex", -128, "\u201c" + name + "\u201d was not copied in."});
    remoteDBFile = toRemote;
    remoteDBBookmark.reset();
    buildRemoteDBBookmark();
    if (*newLocal != localDBFile || !hasContent)
        std::filesystem::remove(localDBFile, error);
    localDBFile = *newLocal;
    if (hasContent)
        loadDocumentInfo();
    else
        documentInfo.isDirty = true;
    return hasContent;
}

} // namespace tarnivo
