#include "network/peer/NetworkRequestKeys.h"

#include "platform/secret/KeychainService.h"

namespace tarnivo::NetworkRequestKeys {

void addKey(std::string_view label, std::string_view value)
{
    KeychainService::savePassword(service, label, value);
}

std::optional<std::string> keyForComputer(std::string_view label)
{
    return KeychainService::loadPassword(service, label);
}

void deleteKeyForComputer(std::string_view label)
{
    KeychainService::removePassword(service, label);
}

bool hasAnyPairedDevices()
{
    return KeychainService::hasAnyPassword(service);
}

void forgetAllPairedDevices()
{
    KeychainService::removeAllPasswords(service);
}

} // namespace tarnivo::NetworkRequestKeys
