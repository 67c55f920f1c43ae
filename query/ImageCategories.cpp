#include "query/ImageCategories.h"

#include "platform/vision/ImageClassifier.h"
#include "query/TextSupport.h"

#include <algorithm>

namespace tarnivo {

std::optional<std::vector<StringID>> AppleMLShowCategoriesVCContent::indexData(const ImageClassifier* classifier)
{
    if (!classifier)
        return std::nullopt;
    auto identifiers = classifier->knownLabels();
    std::sort(identifiers.begin(), identifiers.end());
    std::vector<StringID> rows;
    for (auto& identifier : identifiers) {
        std::replace(identifier.begin(), identifier.end(), '_', ' ');
        rows.push_back({.string = std::move(identifier)});
    }
    return rows;
}

AppleMLShowCategoriesVCContent::AppleMLShowCategoriesVCContent(const ImageClassifier* classifier)
    : indexData_(indexData(classifier).value_or(std::vector<StringID>{{.string = unavailableRow}}))
{
}

std::vector<StringID> AppleMLShowCategoriesVCContent::indexContentFiltered() const
{
    if (searchText.empty())
        return indexData_;
    const std::string wanted = lowercased(searchText);
    std::vector<StringID> rows;
    std::copy_if(indexData_.begin(), indexData_.end(), std::back_inserter(rows),
                 [&](const StringID& row) { return row.string.find(wanted) != std::string::npos; });
    return rows;
}

} // namespace tarnivo
