#pragma once

#include "platform/metadata/MetadataPredicate.h"

#include <string>
#include <string_view>

namespace tarnivo {

// The text a string comparison works on: canonical composition always, then case folding for [c] and
// diacritic folding for [d].
std::string foldMetadataText(std::string_view text, MetadataComparisonOptions options);

} // namespace tarnivo
