#pragma once

#include <string>
#include <vector>

#include "core/Locked.h"

namespace tarnivo {

// The breadcrumb trail that error reports include.
class GMTrace {
  public:
    // One trail per process: an error report shows the program's latest steps, whoever fails.
    static GMTrace& shared();

    // The lines joined with "," and no space.
    std::string description() const;

  private:
    Locked<std::vector<std::string>> lines;
};

} // namespace tarnivo
