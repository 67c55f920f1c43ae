#pragma once

#include <string>

#include "sidebar/SidebarNode.h"

namespace tarnivo {

// What the peer service shows and draws on this computer; the program gives its Qt side, tests a fake.
// Called on the main thread.
class PeerDesktop {
  public:
    virtual ~PeerDesktop() = default;

    // The pairing-code window: shows a code (closing the window of an earlier one), or closes it.
    virtual void presentPairingCode(const std::string& displayedCode) = 0;
    virtual void dismissPairingCode() = 0;

    // Icons as TIFF bytes, each fitted into its size (scaled down, never up); empty when there is none.
    virtual std::string computerIcon() = 0;                             // exactly 128 × 128
    virtual std::string diskIcon(const std::string& path) = 0;          // 32 × 32
    virtual std::string folderIcon() = 0;                               // 64 × 64
    virtual std::string fileTypeIcon(const std::string& extension) = 0; // 64 × 64
    virtual std::string sidebarIcon(const SidebarImage& image) = 0;     // 24 × 24
};

} // namespace tarnivo
