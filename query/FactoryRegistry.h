#pragma once

#include "query/LanguageParse.h"

namespace tarnivo {

// The 27 command factories in registry order. LanguageParse::factories() is built from this list once.
FactoryList builtInFactories();

} // namespace tarnivo
