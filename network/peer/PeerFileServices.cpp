/*
 * Answers a connected peer's requests for icons, file downloads, file digests, download cancels
 * and remote scripts. routes() wraps each operation in sessionRoute, which decodes the request and
 * finds the channel's search session before the operation runs. The download and digest operations
 * turn a result's UUID into a path with resultPath, then test that path with isFoundRegularFile
 * before the file is touched. The icon and script handlers share ownership of the environment, so
 * it lives as long as they do.
 */
#include "network/peer/PeerFileServices.h"

#include "core/LogFunc.h"
#include "platform/crypto/Digest.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::PeerFileServices {

namespace {

using Environment = PeerAuthorization::Environment;
using Channel = std::shared_ptr<NetworkRequestChannel>;

// The inner braces fill the inherited reply header, so the message holds just the request's ID and
// the code.
std::string failed(const std::string& requestID, std::int64_t code)
{
    return encoded(NetworkRequestError{{requestID, code}});
}

// Looks up with find, since operator[] would insert a null session for an unknown channel. The
// pointer does not own the session: it holds only while activeChannels keeps the entry.
SearchManagerForNetworks* sessionOf(const Channel& channel)
{
    auto found = SearchManagerForNetworks::activeChannels.find(channel);
    return found == SearchManagerForNetworks::activeChannels.end() ? nullptr : found->second.get();
}

// The path of the session's first result whose UUID text is exactly that (upper case, as sent).
std::optional<std::string> resultPath(const SearchManagerForNetworks& session, const std::string& fileUUID)
{
    // allResults() still holds the results of earlier searches, as clearResults leaves them in
    // place, so a UUID sent before a newer search began can still be used.
    for (const SearchResult& result : session.allResults())
        if (result.id().toUpperString() == fileUUID)
            return result.path;
    return std::nullopt;
}

// A found file is read only where it was found: a regular file whose path names no link and no "..".
bool isFoundRegularFile(const std::string& path)
{
    char resolved[PATH_MAX];
    struct stat status {};
    // realpath must succeed before `resolved` is compared. The comparison is by text: if
    // /data/link points to /data/real, then /data/link/a.txt resolves to /data/real/a.txt and is
    // refused, as is a relative path or one with a doubled slash. lstat then rules out folders,
    // pipes and devices.
    return realpath(path.c_str(), resolved) && path == resolved && lstat(path.c_str(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

// The operation's reply after the session check; `unreadable` is the code of a request that cannot be read.
template <typename Request, typename Operation>
NetworkRequestChannel::Handler sessionRoute(std::int64_t unreadable, Operation operation)
{
    // The captures are copies, because the handler outlives this call. Decoding comes first, so an
    // unreadable request gets the `unreadable` code even when the channel has no session.
    return [unreadable, operation](const Channel& channel, std::string_view r, const std::string& requestID) {
        auto request = decode<Request>(r);
        if (!request)
            return failed(requestID, unreadable);
        SearchManagerForNetworks* session = sessionOf(channel);
        if (!session)
            return failed(requestID, NetworkRequestError::noSearchSession);
        return operation(channel, *session, *request, requestID);
    };
}

} // namespace

std::map<std::string, std::string> digests(const std::filesystem::path& file)
{
    using Digest::Algorithm;
    // The order links two steps: the algorithms are handed to Digests in this order and its texts
    // are matched back by index, so kinds[i].second is the key of texts[i].
    static const std::pair<Algorithm, const char*> kinds[] = {
        {Algorithm::md4, "md4"},       {Algorithm::md5, "md5"},       {Algorithm::sha1, "sha1"},
        {Algorithm::sha224, "sha244"}, {Algorithm::sha256, "sha256"}, {Algorithm::sha384, "sha384"},
        {Algorithm::sha512, "sha512"}};
    std::map<std::string, std::string> results;
    // O_NOFOLLOW makes the open fail if the last part of the path is a link by now, whatever an
    // earlier check saw. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    int descriptor = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return results;
    std::vector<Algorithm> algorithms;
    for (const auto& [algorithm, key] : kinds)
        algorithms.push_back(algorithm);
    try {
        Digest::Digests all(algorithms);
        // One buffer of 1 MiB serves the whole file, so memory use does not grow with its size: a
        // file of 2.5 MiB normally takes reads of 1, 1 and 0.5 MiB, then one that returns 0.
        std::string piece(1 << 20, '\0');
        for (;;) {
            ssize_t got = read(descriptor, piece.data(), piece.size());
            // A signal cut the read short before any data came; the same read is tried again.
            if (got < 0 && errno == EINTR)
                continue;
            // `results` is still empty here, so a file read only in part gives no digests. This
            // return skips the close at the end, hence the one here.
            if (got < 0) {
                close(descriptor);
                return results;
            }
            // Zero means the end of the file. An empty file gets here at once and still gets its
            // digests, those of no input.
            if (got == 0)
                break;
            all.update(std::string_view(piece.data(), std::size_t(got)));
        }
        auto texts = all.hex();
        for (std::size_t i = 0; i < texts.size(); ++i)
            results[kinds[i].second] = texts[i];
    } catch (const std::runtime_error&) {
        // Drops entries filled in before the exception, so the caller gets a full set or nothing;
        // control then goes on to the close below.
        results.clear();
    }
    close(descriptor);
    return results;
}

std::map<std::string, NetworkRequestChannel::Handler, std::less<>>
routes(std::shared_ptr<const PeerAuthorization::Environment> environment)
{
    using E = NetworkRequestError;
    auto icons = [environment](const Channel&, SearchManagerForNetworks&, const IconsRequest& request,
                               const std::string& requestID) {
        LogFunc("");
        IconsRequest::Response response{{requestID, 0}, {}};
        // Without a folder icon the key is left out, not sent with empty bytes.
        if (std::string folder = environment->desktop->folderIcon(); !folder.empty())
            response.icons["folder"] = Bytes{std::move(folder)};
        for (const std::string& extension : request.extensions) {
            std::string icon = environment->desktop->fileTypeIcon(extension);
            // Names share one map with the "folder" entry, so an extension called "folder"
            // replaces that icon, or removes it when no icon is found. For an extension listed
            // twice the last lookup counts.
            if (icon.empty())
                response.icons.erase(extension);
            else
                response.icons[extension] = Bytes{std::move(icon)};
        }
        return encoded(response);
    };
    auto download = [](const Channel& channel, SearchManagerForNetworks& session,
                       const DownloadFileRequest& request, const std::string& requestID) {
        LogFunc("");
        auto path = resultPath(session, request.fileUUID);
        // An unknown UUID and a file that fails the path test get the same code, so the peer
        // cannot tell them apart.
        if (!path || !isFoundRegularFile(*path))
            return failed(requestID, E::invalidArgument);
        channel->sendFile(*path);
        return encoded(DownloadFileRequest::Response{requestID, 0});
    };
    auto hashes = [](const Channel&, SearchManagerForNetworks& session, const CalculateHashesRequest& request,
                     const std::string& requestID) {
        LogFunc("");
        auto path = resultPath(session, request.fileUUID);
        if (!path) {
            LogFunc("$0.uuid!.uuidString != args.fileUUID");
            return failed(requestID, E::invalidArgument);
        }
        CalculateHashesRequest::Response response{{requestID, 0}, {}};
        // Unlike a download, a known result that fails the path test is no error here: the reply
        // has code 0 and an empty map, the same as for a file that cannot be read.
        if (isFoundRegularFile(*path))
            response.results = digests(*path);
        LogFunc("Returning valid hash info.");
        return encoded(response);
    };
    // A transfer under way cannot be stopped: the request is only answered.
    auto cancel = [](const Channel&, SearchManagerForNetworks&, const CancelDownloadRequest&,
                     const std::string& requestID) {
        LogFunc("");
        return encoded(CancelDownloadRequest::Response{requestID, 0});
    };
    // The script's outcome never reaches the peer, nor whether it ran.
    auto script = [environment](const Channel&, SearchManagerForNetworks&, const PerformRemoteScript& request,
                                const std::string& requestID) {
        if (environment->scripter)
            environment->scripter->performRemoteScript(request.scriptName);
        return encoded(PerformRemoteScript::Response{requestID, 0});
    };
    // An unreadable download request is answered with noSearchSession (9001), the other four with
    // argumentsUnreadable (9000).
    return {
        {std::string(IconsRequest::_ROUTE), sessionRoute<IconsRequest>(E::argumentsUnreadable, icons)},
        {std::string(DownloadFileRequest::_ROUTE),
         sessionRoute<DownloadFileRequest>(E::noSearchSession, download)},
        {std::string(CalculateHashesRequest::_ROUTE),
         sessionRoute<CalculateHashesRequest>(E::argumentsUnreadable, hashes)},
        {std::string(CancelDownloadRequest::_ROUTE),
         sessionRoute<CancelDownloadRequest>(E::argumentsUnreadable, cancel)},
        {std::string(PerformRemoteScript::_ROUTE),
         sessionRoute<PerformRemoteScript>(E::argumentsUnreadable, script)},
    };
}

} // namespace tarnivo::PeerFileServices
