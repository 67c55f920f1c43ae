#pragma once

// The fourteen requests of the peer protocol and their replies. A request's route is its type's name:
// TN_ROUTE writes it from the name, and the check at the end holds each type to its own. Every request
// starts with the fields of NetworkRequestHeader and every reply with those of NetworkRequestResponseHeader.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Uuid.h"
#include "network/peer/PeerCoding.h"
#include "network/peer/SidebarNodeForTransmission.h"
#include "protocol/SearchResult.h"

#define TN_ROUTE(Name)                                                                                       \
    using Self = Name;                                                                                       \
    static constexpr std::string_view _ROUTE = #Name;                                                        \
    std::string ROUTE{_ROUTE};                                                                               \
    std::string ID;                                                                                          \
    template <typename V> void headerFields(V&& v)                                                           \
    {                                                                                                        \
        NetworkRequestHeader::fieldsOf(v, ROUTE, ID);                                                        \
    }

namespace tarnivo {

// The reply of the three search starts: the session's identifier.
struct SearchStartResponse : NetworkRequestResponseHeader {
    std::string id;
    template <typename V> void fields(V&& v)
    {
        NetworkRequestResponseHeader::fields(v);
        v("id", id);
    }
};

struct PleasePresentKeyForUser {
    TN_ROUTE(PleasePresentKeyForUser)
    template <typename V> void fields(V&& v) { headerFields(v); }
    using Response = NetworkRequestResponseHeader;
};

struct RedeemPairingKeyRequest {
    TN_ROUTE(RedeemPairingKeyRequest)
    std::string remoteClientUUID;
    std::string key;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("remoteClientUUID", remoteClientUUID);
        v("key", key);
    }
    struct Response : NetworkRequestResponseHeader {
        std::optional<std::string> authToken;
        template <typename V> void fields(V&& v)
        {
            NetworkRequestResponseHeader::fields(v);
            v("authToken", authToken);
        }
    };
};

struct ChallengeRequest {
    TN_ROUTE(ChallengeRequest)
    std::string remoteClientUUID;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("remoteClientUUID", remoteClientUUID);
    }
    struct Response : NetworkRequestResponseHeader {
        Bytes nonce;
        template <typename V> void fields(V&& v)
        {
            NetworkRequestResponseHeader::fields(v);
            v("nonce", nonce);
        }
    };
};

struct AuthorizeRequest {
    TN_ROUTE(AuthorizeRequest)
    std::string remoteClientUUID;
    Bytes proof;
    std::int64_t protocolVersion = 0;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("remoteClientUUID", remoteClientUUID);
        v("proof", proof);
        v("protocolVersion", protocolVersion);
    }
    // One disk the peer may search.
    struct Disk {
        std::string path;
        std::string name;
        Bytes iconAsTIFF;
        bool wasLastUsedByUser = false;
        template <typename V> void fields(V&& v)
        {
            v("path", path);
            v("name", name);
            v("iconAsTIFF", iconAsTIFF);
            v("wasLastUsedByUser", wasLastUsedByUser);
        }
    };
    struct Response : NetworkRequestResponseHeader {
        Bytes computerIconAsTIFF;
        std::vector<Disk> disks;
        std::vector<SidebarNodeForTransmission> sideBarNodes;
        std::vector<std::string> remoteStripts;
        template <typename V> void fields(V&& v)
        {
            NetworkRequestResponseHeader::fields(v);
            v("computerIconAsTIFF", computerIconAsTIFF);
            v("disks", disks);
            v("sideBarNodes", sideBarNodes);
            v("remoteStripts", remoteStripts);
        }
    };
};

struct StartTextSearchRequest {
    TN_ROUTE(StartTextSearchRequest)
    std::string text;
    std::vector<std::string> diskPaths;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("text", text);
        v("diskPaths", diskPaths);
    }
    using Response = SearchStartResponse;
};

struct StartSidebarItemSearchRequest {
    TN_ROUTE(StartSidebarItemSearchRequest)
    IndexPath itemIndex;
    std::vector<std::string> diskPaths;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("itemIndex", itemIndex);
        v("diskPaths", diskPaths);
    }
    using Response = SearchStartResponse;
};

struct StartFolderContentSearchRequest {
    TN_ROUTE(StartFolderContentSearchRequest)
    Uuid folderToShow;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("folderToShow", folderToShow);
    }
    using Response = SearchStartResponse;
};

struct PollForResultsRequest {
    TN_ROUTE(PollForResultsRequest)
    template <typename V> void fields(V&& v) { headerFields(v); }
    struct Response : NetworkRequestResponseHeader {
        bool searchFinished = false;
        std::vector<SearchResult> items;
        template <typename V> void fields(V&& v)
        {
            NetworkRequestResponseHeader::fields(v);
            v("searchFinished", searchFinished);
            v("items", items);
        }
    };
};

struct StopRequest {
    TN_ROUTE(StopRequest)
    template <typename V> void fields(V&& v) { headerFields(v); }
    using Response = NetworkRequestResponseHeader;
};

struct IconsRequest {
    TN_ROUTE(IconsRequest)
    std::vector<std::string> extensions;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("extensions", extensions);
    }
    struct Response : NetworkRequestResponseHeader {
        std::map<std::string, Bytes> icons;
        template <typename V> void fields(V&& v)
        {
            NetworkRequestResponseHeader::fields(v);
            v("icons", icons);
        }
    };
};

struct DownloadFileRequest {
    TN_ROUTE(DownloadFileRequest)
    std::string fileUUID;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("fileUUID", fileUUID);
    }
    using Response = NetworkRequestResponseHeader;
};

struct CalculateHashesRequest {
    TN_ROUTE(CalculateHashesRequest)
    std::string fileUUID;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("fileUUID", fileUUID);
    }
    struct Response : NetworkRequestResponseHeader {
        std::map<std::string, std::string> results;
        template <typename V> void fields(V&& v)
        {
            NetworkRequestResponseHeader::fields(v);
            v("results", results);
        }
    };
};

struct CancelDownloadRequest {
    TN_ROUTE(CancelDownloadRequest)
    std::string fileUUID;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("fileUUID", fileUUID);
    }
    using Response = NetworkRequestResponseHeader;
};

struct PerformRemoteScript {
    TN_ROUTE(PerformRemoteScript)
    std::string scriptName;
    template <typename V> void fields(V&& v)
    {
        headerFields(v);
        v("scriptName", scriptName);
    }
    using Response = NetworkRequestResponseHeader;
};

template <typename... Request>
constexpr bool routesNameTheirTypes = (std::is_same_v<typename Request::Self, Request> && ...);
static_assert(routesNameTheirTypes<PleasePresentKeyForUser, RedeemPairingKeyRequest, ChallengeRequest,
                                   AuthorizeRequest, StartTextSearchRequest, StartSidebarItemSearchRequest,
                                   StartFolderContentSearchRequest, PollForResultsRequest, StopRequest,
                                   IconsRequest, DownloadFileRequest, CalculateHashesRequest,
                                   CancelDownloadRequest, PerformRemoteScript>);

} // namespace tarnivo

#undef TN_ROUTE
