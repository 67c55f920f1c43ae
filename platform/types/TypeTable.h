#pragma once

#include "platform/types/TypeDeclaration.h"

#include <vector>

namespace tarnivo {

// The declared types, in the registry's order (read through TypeRegistry).
const std::vector<TypeDeclaration>& typeTable();

} // namespace tarnivo
