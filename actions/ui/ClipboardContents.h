#pragma once

#include "content/CopyContentsImportsResult.h"

namespace tarnivo {

// The clipboard holds the result's text and picture, the text first; a result with neither empties it.
void writeContentsToClipboard(const CopyContentsImportsResult& result);

} // namespace tarnivo
