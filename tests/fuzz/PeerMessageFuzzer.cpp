// Feeds arbitrary bytes to the peer protocol's decoders, as a payload or a control message arrives from
// a peer: every message type, both headers and the transport's control messages. Nothing may crash or
// convert out of range (UBSan), and a message that decodes must encode to text that decodes to the same.
#include "network/peer/NetworkRequests.h"
#include "platform/net/TNControl.h"

#include <cstdlib>
#include <string_view>

namespace {

template <typename T> void check(std::string_view payload)
{
    if (auto message = tarnivo::decode<T>(payload)) {
        std::string once = tarnivo::encoded(*message);
        auto again = tarnivo::decode<T>(once);
        if (!again || tarnivo::encoded(*again) != once)
            std::abort();
    }
}

template <typename... T> void checkAll(std::string_view payload)
{
    (check<T>(payload), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    using namespace tarnivo;
    const std::string_view payload(reinterpret_cast<const char*>(bytes), size);
    checkAll<NetworkRequestHeader, NetworkRequestResponseHeader, NetworkRequestError, PleasePresentKeyForUser,
             RedeemPairingKeyRequest, RedeemPairingKeyRequest::Response, ChallengeRequest,
             ChallengeRequest::Response, AuthorizeRequest, AuthorizeRequest::Response, StartTextSearchRequest,
             StartSidebarItemSearchRequest, StartFolderContentSearchRequest, SearchStartResponse,
             PollForResultsRequest, PollForResultsRequest::Response, StopRequest, IconsRequest,
             IconsRequest::Response, DownloadFileRequest, CalculateHashesRequest,
             CalculateHashesRequest::Response, CancelDownloadRequest, PerformRemoteScript,
             SidebarNodeForTransmission>(payload);
    if (auto control = TNControl::decode(payload))
        if (!TNControl::decode(control->encoded()))
            std::abort();
    return 0;
}
