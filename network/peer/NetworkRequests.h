#pragma once

// The fourteen requests of the peer protocol and their replies. A request's route is its type's name:
// TN_REQUEST writes both from the one name.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Uuid.h"
#include "network/peer/NetworkRequest.h"
#include "network/peer/SidebarNodeForTransmission.h"
#include "protocol/SearchResult.h"

#define TN_REQUEST(Name)                                                                                      \
    struct Name {                                                                                             \
        static constexpr std::string_view _ROUTE = #Name;                                                     \
        std::string ROUTE{_ROUTE};                                                                            \
        std::string ID;

namespace tarnivo {

// The reply of the three search starts: the session's identifier.
struct SearchStartResponse {
    std::string REPLYING_TO_ID;
    std::int64_t errorCode = 0;
    std::string id;
    template <typename V> void fields(V&& v)
    {
        v("REPLYING_TO_ID", REPLYING_TO_ID);
        v("errorCode", errorCode);
        v("id", id);
    }
};

TN_REQUEST(PleasePresentKeyForUser)
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
        }
    };
};

TN_REQUEST(RedeemPairingKeyRequest)
    std::string remoteClientUUID;
    std::string key;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("remoteClientUUID", remoteClientUUID);
        v("key", key);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        std::optional<std::string> authToken;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
            v("authToken", authToken);
        }
    };
};

TN_REQUEST(ChallengeRequest)
    std::string remoteClientUUID;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("remoteClientUUID", remoteClientUUID);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        Bytes nonce;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
            v("nonce", nonce);
        }
    };
};

TN_REQUEST(AuthorizeRequest)
    std::string remoteClientUUID;
    Bytes proof;
    std::int64_t protocolVersion = 0;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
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
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        Bytes computerIconAsTIFF;
        std::vector<Disk> disks;
        std::vector<SidebarNodeForTransmission> sideBarNodes;
        std::vector<std::string> remoteStripts;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
            v("computerIconAsTIFF", computerIconAsTIFF);
            v("disks", disks);
            v("sideBarNodes", sideBarNodes);
            v("remoteStripts", remoteStripts);
        }
    };
};

TN_REQUEST(StartTextSearchRequest)
    std::string text;
    std::vector<std::string> diskPaths;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("text", text);
        v("diskPaths", diskPaths);
    }
    using Response = SearchStartResponse;
};

TN_REQUEST(StartSidebarItemSearchRequest)
    IndexPath itemIndex;
    std::vector<std::string> diskPaths;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("itemIndex", itemIndex);
        v("diskPaths", diskPaths);
    }
    using Response = SearchStartResponse;
};

TN_REQUEST(StartFolderContentSearchRequest)
    Uuid folderToShow;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("folderToShow", folderToShow);
    }
    using Response = SearchStartResponse;
};

TN_REQUEST(PollForResultsRequest)
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        bool searchFinished = false;
        std::vector<SearchResult> items;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
            v("searchFinished", searchFinished);
            v("items", items);
        }
    };
};

TN_REQUEST(StopRequest)
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
        }
    };
};

TN_REQUEST(IconsRequest)
    std::vector<std::string> extensions;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("extensions", extensions);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        std::map<std::string, Bytes> icons;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
            v("icons", icons);
        }
    };
};

TN_REQUEST(DownloadFileRequest)
    std::string fileUUID;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("fileUUID", fileUUID);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
        }
    };
};

TN_REQUEST(CalculateHashesRequest)
    std::string fileUUID;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("fileUUID", fileUUID);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        std::map<std::string, std::string> results;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
            v("results", results);
        }
    };
};

TN_REQUEST(CancelDownloadRequest)
    std::string fileUUID;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("fileUUID", fileUUID);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
        }
    };
};

TN_REQUEST(PerformRemoteScript)
    std::string scriptName;
    template <typename V> void fields(V&& v)
    {
        v("ROUTE", ROUTE);
        v("ID", ID);
        v("scriptName", scriptName);
    }
    struct Response {
        std::string REPLYING_TO_ID;
        std::int64_t errorCode = 0;
        template <typename V> void fields(V&& v)
        {
            v("REPLYING_TO_ID", REPLYING_TO_ID);
            v("errorCode", errorCode);
        }
    };
};

} // namespace tarnivo

#undef TN_REQUEST
