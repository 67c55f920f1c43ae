#pragma once

#include "core/MyEnvironment.h"

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace tarnivo::LeakDetector {

inline constexpr double checkDelaySeconds = 5;

// Five seconds from now, on the main queue, logs "•••• Memory Leak! " and the description when
// `stillExists` answers true. It must hold the object weakly.
void check(std::function<bool()> stillExists, std::string description);

template <class T> void check(const std::shared_ptr<T>& object)
{
    if (!object)
        return;
    check([weak = std::weak_ptr<T>(object)] { return !weak.expired(); },
          MyEnvironment::describeObject(typeid(*object), object.get()));
}

} // namespace tarnivo::LeakDetector
