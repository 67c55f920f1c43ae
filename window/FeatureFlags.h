#pragma once

namespace tarnivo {

// Switches between two builds of the same feature, read when a window is made.
struct FeatureFlags {
    // A query window offers its criteria through SearchArgumentsMenu instead of the Add Criteria pop-up.
    static inline bool useDeclarativeSearchArguments = false;
};

} // namespace tarnivo
