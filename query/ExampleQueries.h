#pragma once

#include <string>
#include <vector>

namespace tarnivo {

// The example queries a window teaches with; each parses to the commands it shows.
const std::vector<std::string>& exampleQueries();

} // namespace tarnivo
