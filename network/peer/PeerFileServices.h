#pragma once

#include <map>
#include <memory>
#include <string>

#include "network/peer/PeerAuthorization.h"

namespace tarnivo::PeerFileServices {

// The routes of an authorized channel besides its searches: file-type icons, a found file's download and
// digests, the cancel of a download and the start of a remote script. A file is named by the UUID of one of
// the session's own results, and only a regular file at that very path (no link) is read or sent.
std::map<std::string, NetworkRequestChannel::Handler, std::less<>>
routes(std::shared_ptr<const PeerAuthorization::Environment> environment);

// The seven digests of a file, read a piece at a time; empty when it cannot be read.
std::map<std::string, std::string> digests(const std::filesystem::path& file);

} // namespace tarnivo::PeerFileServices
