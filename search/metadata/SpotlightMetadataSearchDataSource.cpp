/*
 * Builds the metadata command's index query by pairing the words of its content with the listed
 * attributes and joining the pairs with ||, then has searchForCommand run it. One word found in
 * one attribute is enough for a file to match.
 */
#include "search/metadata/SpotlightMetadataSearchDataSource.h"

#include "search/metadata/SpotlightMetadataSearch.h"
#include "search/metadata/SpotlightPredicateText.h"

#include "query/SearchQuery.h"

namespace tarnivo {

const std::vector<std::string_view>& SpotlightMetadataSearchDataSource::attributes()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The order here is the order of the conditions in the query text.
    static const std::vector<std::string_view> list = {
        "kMDItemAcquisitionMake",
        "kMDItemAcquisitionModel",
        "kMDItemAlbum",
        "kMDItemAuthorAddresses",
        "kMDItemAuthorEmailAddresses",
        "kMDItemAuthors",
        "kMDItemCity",
        "kMDItemComment",
        "kMDItemComposer",
        "kMDItemContributors",
        "kMDItemCopyright",
        "kMDItemCountry",
        "kMDItemDirector",
        "kMDItemDisplayName",
        "kMDItemDueDate",
        "kMDItemEmailAddresses",
        "kMDItemExposureTimeSeconds",
        "kMDItemFinderComment",
        "kMDItemFocalLength",
        "kMDItemHeadline",
        "kMDItemInstructions",
        "kMDItemISOSpeed",
        "kMDItemKeywords",
        "kMDItemLayerNames",
        "kMDItemLyricist",
        "kMDItemMusicalGenre",
        "kMDItemNamedLocation",
        "kMDItemOrganizations",
        "kMDItemParticipants",
        "kMDItemPerformers",
        "kMDItemPixelHeight",
        "kMDItemPixelWidth",
        "kMDItemProducer",
        "kMDItemProfileName",
        "kMDItemProjects",
        "kMDItemPublishers",
        "kMDItemRecordingYear",
        "kMDItemResolutionHeightDPI",
        "kMDItemResolutionWidthDPI",
        "kMDItemSecurityMethod",
        "kMDItemStateOrProvince",
        "kMDItemSubject",
        "kMDItemTheme",
        "kMDItemTimeSignature",
        "kMDItemTitle",
    };
    return list;
}

std::string SpotlightMetadataSearchDataSource::queryText(std::string_view content)
{
    // Two words give 2 x 45 = 90 conditions. Content that is empty or only spaces gives no words
    // and so an empty text.
    return SpotlightPredicateText::anyContains(attributes(),
                                               SpotlightPredicateText::spaceSeparatedWords(content));
}

void SpotlightMetadataSearchDataSource::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    // The factory lowers the typed word, but text set later through the editor row keeps its case;
    // like[cd] ignores case either way.
    searchForCommand<SpotlightMetadataSearch>(query, handler, queryText);
}

} // namespace tarnivo
