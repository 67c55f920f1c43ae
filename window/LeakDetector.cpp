#include "window/LeakDetector.h"

#include "core/GCDAdditions.h"
#include "core/LogFunc.h"

namespace tarnivo::LeakDetector {

void check(std::function<bool()> stillExists, std::string description)
{
    GCDAdditions::perform(checkDelaySeconds, std::nullopt,
                          [stillExists = std::move(stillExists), description = std::move(description)] {
                              if (stillExists())
                                  LogFunc("•••• Memory Leak! " + description);
                          });
}

} // namespace tarnivo::LeakDetector
