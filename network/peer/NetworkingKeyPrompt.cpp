#include "network/peer/NetworkingKeyPrompt.h"

#include "network/peer/PeerAuthorization.h"

namespace tarnivo {

std::string NetworkingKeyPrompt::labelText(std::string_view text, std::string_view key)
{
    std::string out;
    for (std::size_t at = 0;;) {
        std::size_t found = text.find(placeholder, at);
        out.append(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
        if (found == std::string_view::npos)
            return out;
        out.append(key);
        at = found + placeholder.size();
    }
}

void NetworkingKeyPrompt::present(std::string key)
{
    dismiss();
    key_ = std::move(key);
    shown = true;
    ++windows;
    changed();
}

void NetworkingKeyPrompt::dismiss()
{
    if (!shown)
        return;
    shown = false;
    key_.clear();
    changed();
}

void NetworkingKeyPrompt::ignoreAction()
{
    // The issue time stays, but an empty code never validates.
    PeerAuthorization::currentNeededKeyString.clear();
    dismiss();
}

} // namespace tarnivo
