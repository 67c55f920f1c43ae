#pragma once

#include <memory>

#include "network/peer/NetworkingKeyPrompt.h"
#include "network/peer/PeerDesktop.h"

class QWidget;

namespace tarnivo {

class Scripter;

// The peer service's Qt side: the pairing-code window over its model, and icons drawn from the icon theme
// (the style's own where the theme has none) in their TIFF form.
class PeerServiceDesktop final : public PeerDesktop {
  public:
    PeerServiceDesktop();
    ~PeerServiceDesktop() override;

    void presentPairingCode(const std::string& displayedCode) override;
    void dismissPairingCode() override;
    std::string computerIcon() override;
    std::string diskIcon(const std::string& path) override;
    std::string folderIcon() override;
    std::string fileTypeIcon(const std::string& extension) override;
    std::string sidebarIcon(const SidebarImage& image) override;

    NetworkingKeyPrompt& prompt() { return model; }
    // The window of the code shown now; null while none is.
    QWidget* window() const;

  private:
    void follow();

    NetworkingKeyPrompt model;
    struct View;
    std::unique_ptr<View> view;
};

// Starts the peer service's owner on this desktop at launch (it listens while its setting is on); its end
// comes before the application object's, with the windows it may hold.
// Peers run the user's remote scripts through `scripter`.
void startPeerService(std::shared_ptr<Scripter> scripter);
void endPeerService();

} // namespace tarnivo
