#include "platform/metadata/MetadataTextFolding.h"

#include "core/StringUtils.h"

namespace tarnivo {

std::string foldMetadataText(std::string_view text, MetadataComparisonOptions options)
{
    std::string folded(text);
    if (options.diacriticInsensitive)
        folded = foldDiacriticsAndWidth(folded);
    if (options.caseInsensitive)
        folded = foldCase(folded);
    return nfc(folded);
}

} // namespace tarnivo
