#pragma once

#include "platform/metadata/MetadataPredicate.h"

#include <string>
#include <string_view>

namespace tarnivo {

// The text a string comparison works on: diacritic (and width) folding for [d], case folding for [c],
// then canonical composition.
std::string foldMetadataText(std::string_view text, MetadataComparisonOptions options);

} // namespace tarnivo
