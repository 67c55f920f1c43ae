#include "network/peer/NetworkRequestKeys.h"

#include "core/NotificationCenter.h"
#include "platform/secret/KeychainService.h"

namespace tarnivo::NetworkRequestKeys {

void addKey(std::string_view label, std::string_view value)
{
    KeychainService::savePassword(service, label, value);
    NotificationCenter::defaultCenter().post(std::string(didChangeNotification));
}

std::optional<std::string> keyForComputer(std::string_view label)
{
    return KeychainService::loadPassword(service, label);
}

void deleteKeyForComputer(std::string_view label)
{
    KeychainService::removePassword(service, label);
    NotificationCenter::defaultCenter().post(std::string(didChangeNotification));
}

bool hasAnyPairedDevices()
{
    return KeychainService::hasAnyPassword(service);
}

void forgetAllPairedDevices()
{
    KeychainService::removeAllPasswords(service);
    NotificationCenter::defaultCenter().post(std::string(didChangeNotification));
}

} // namespace tarnivo::NetworkRequestKeys
