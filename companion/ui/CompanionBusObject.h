#pragma once

#include <functional>

#include <QDBusConnection>

class QObject;

namespace tarnivo::CompanionBusObject {

// Serves the companion's object (CompanionLoginItem::objectPath) on `bus`: its Quit method, answered
// to processes of this user only, runs `quit` on the main thread after the reply has gone. The object
// lives as long as `parent`. False when the path could not be registered.
bool serve(QDBusConnection bus, std::function<void()> quit, QObject* parent);

} // namespace tarnivo::CompanionBusObject
