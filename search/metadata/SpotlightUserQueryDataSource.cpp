/*
 * Turns the short attribute names in a user's index query into full kMDItem names and searches
 * with the result. mapper() holds the names as the user may write them, loweredMapper() derives
 * from it the table that lookups use, and spotlightQueryString() walks the text once, replacing
 * whole words and copying the rest unchanged. search() hands that converter to the search
 * inherited from the base class. Both tables are built on first use and never change afterwards,
 * so several threads can read them together.
 */
#include "search/metadata/SpotlightUserQueryDataSource.h"

#include "core/StringUtils.h"
#include "search/metadata/SpotlightUserQueryCommand.h"

#include "query/SearchQuery.h"
#include "query/TextSupport.h"

#include <unicode/uchar.h>

namespace tarnivo {

namespace {

// Goes by the Unicode White_Space property, so a no-break space (U+00A0) parts words just as a
// plain space does. A negative value is no code point: it never counts as whitespace and so stays
// inside the word around it.
bool isWhitespace(UChar32 c)
{
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

const std::map<std::string, std::string>& loweredMapper()
{
    // A function-local static is built once, even when several threads make the first call
    // together. Names are lowered here and the query's words at lookup, so "AUTHORS" and "Authors"
    // both meet at the key "authors".
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> lowered;
        // emplace keeps the first entry for a key, so of two short names that differ only in
        // letter case, one would have no effect.
        for (const auto& [shortName, fullName] : SpotlightUserQueryDataSource::mapper())
            lowered.emplace(lowercased(shortName), fullName);
        return lowered;
    }();
    return table;
}

} // namespace

const std::map<std::string, std::string>& SpotlightUserQueryDataSource::mapper()
{
    // The full name is stored, not built from the short one, because some pairs differ by more
    // than the prefix: "InstantMessageAddress" ends in "Addresses" in full, and
    // "AppleLoopsKeyFilter" gains "Type". A new entry reaches the lookup by itself, since the
    // lowered table is filled from this one.
    static const std::map<std::string, std::string> table = {
        {"AttributeChangeDate", "kMDItemAttributeChangeDate"},
        {"Audiences", "kMDItemAudiences"},
        {"Authors", "kMDItemAuthors"},
        {"AuthorAddresses", "kMDItemAuthorAddresses"},
        {"City", "kMDItemCity"},
        {"Comment", "kMDItemComment"},
        {"ContactKeywords", "kMDItemContactKeywords"},
        {"ContentType", "kMDItemContentType"},
        {"ContentTypeTree", "kMDItemContentTypeTree"},
        {"Contributors", "kMDItemContributors"},
        {"Copyright", "kMDItemCopyright"},
        {"Country", "kMDItemCountry"},
        {"Coverage", "kMDItemCoverage"},
        {"Creator", "kMDItemCreator"},
        {"Description", "kMDItemDescription"},
        {"DisplayName", "kMDItemDisplayName"},
        {"DueDate", "kMDItemDueDate"},
        {"DurationSeconds", "kMDItemDurationSeconds"},
        {"EmailAddresses", "kMDItemEmailAddresses"},
        {"EncodingApplications", "kMDItemEncodingApplications"},
        {"FinderComment", "kMDItemFinderComment"},
        {"Fonts", "kMDItemFonts"},
        {"Headline", "kMDItemHeadline"},
        {"Identifier", "kMDItemIdentifier"},
        {"InstantMessageAddress", "kMDItemInstantMessageAddresses"},
        {"Instructions", "kMDItemInstructions"},
        {"Keywords", "kMDItemKeywords"},
        {"Kind", "kMDItemKind"},
        {"Languages", "kMDItemLanguages"},
        {"LastUsedDate", "kMDItemLastUsedDate"},
        {"NumberOfPages", "kMDItemNumberOfPages"},
        {"NamedLocation", "kMDItemNamedLocation"},
        {"Organizations", "kMDItemOrganizations"},
        {"PageHeight", "kMDItemPageHeight"},
        {"PageWidth", "kMDItemPageWidth"},
        {"Participants", "kMDItemParticipants"},
        {"PhoneNumbers", "kMDItemPhoneNumbers"},
        {"Projects", "kMDItemProjects"},
        {"Publishers", "kMDItemPublishers"},
        {"Recipients", "kMDItemRecipients"},
        {"RecipientAddresses", "kMDItemRecipientAddresses"},
        {"Rights", "kMDItemRights"},
        {"SecurityMethod", "kMDItemSecurityMethod"},
        {"StarRating", "kMDItemStarRating"},
        {"StateOrProvince", "kMDItemStateOrProvince"},
        {"TextContent", "kMDItemTextContent"},
        {"Title", "kMDItemTitle"},
        {"Version", "kMDItemVersion"},
        {"WhereFroms", "kMDItemWhereFroms"},
        {"AcquisitionMake", "kMDItemAcquisitionMake"},
        {"AcquisitionModel", "kMDItemAcquisitionModel"},
        {"Album", "kMDItemAlbum"},
        {"Aperture", "kMDItemAperture"},
        {"BitsPerSample", "kMDItemBitsPerSample"},
        {"ColorSpace", "kMDItemColorSpace"},
        {"EXIFVersion", "kMDItemEXIFVersion"},
        {"ExposureMode", "kMDItemExposureMode"},
        {"ExposureProgram", "kMDItemExposureProgram"},
        {"ExposureTimeSeconds", "kMDItemExposureTimeSeconds"},
        {"ExposureTimeString", "kMDItemExposureTimeString"},
        {"FNumber", "kMDItemFNumber"},
        {"FlashOnOff", "kMDItemFlashOnOff"},
        {"FocalLength", "kMDItemFocalLength"},
        {"HasAlphaChannel", "kMDItemHasAlphaChannel"},
        {"ISOSpeed", "kMDItemISOSpeed"},
        {"LayerNames", "kMDItemLayerNames"},
        {"MaxAperture", "kMDItemMaxAperture"},
        {"MeteringMode", "kMDItemMeteringMode"},
        {"Orientation", "kMDItemOrientation"},
        {"PixelHeight", "kMDItemPixelHeight"},
        {"PixelWidth", "kMDItemPixelWidth"},
        {"PixelCount", "kMDItemPixelCount"},
        {"ProfileName", "kMDItemProfileName"},
        {"RedEyeOnOff", "kMDItemRedEyeOnOff"},
        {"ResolutionHeightDPI", "kMDItemResolutionHeightDPI"},
        {"ResolutionWidthDPI", "kMDItemResolutionWidthDPI"},
        {"WhiteBalance", "kMDItemWhiteBalance"},
        {"AudioBitRate", "kMDItemAudioBitRate"},
        {"Codecs", "kMDItemCodecs"},
        {"DeliveryType", "kMDItemDeliveryType"},
        {"MediaTypes", "kMDItemMediaTypes"},
        {"Streamable", "kMDItemStreamable"},
        {"TotalBitRate", "kMDItemTotalBitRate"},
        {"VideoBitRate", "kMDItemVideoBitRate"},
        {"AppleLoopDescriptors", "kMDItemAppleLoopDescriptors"},
        {"AppleLoopsKeyFilter", "kMDItemAppleLoopsKeyFilterType"},
        {"AppleLoopsLoopMode", "kMDItemAppleLoopsLoopMode"},
        {"AppleLoopsRootKey", "kMDItemAppleLoopsRootKey"},
        {"AudioChannelCount", "kMDItemAudioChannelCount"},
        {"AudioEncodingApplication", "kMDItemAudioEncodingApplication"},
        {"AudioSampleRate", "kMDItemAudioSampleRate"},
        {"AudioTrackNumber", "kMDItemAudioTrackNumber"},
        {"Composer", "kMDItemComposer"},
        {"IsGeneralMIDISequence", "kMDItemIsGeneralMIDISequence"},
        {"KeySignature", "kMDItemKeySignature"},
        {"Lyricist", "kMDItemLyricist"},
        {"MusicalGenre", "kMDItemMusicalGenre"},
        {"MusicalInstrumentCate", "kMDItemMusicalInstrumentCategory"},
        {"MusicalInstrumentName", "kMDItemMusicalInstrumentName"},
        {"RecordingDate", "kMDItemRecordingDate"},
        {"RecordingYear", "kMDItemRecordingYear"},
        {"Tempo", "kMDItemTempo"},
        {"TimeSignature", "kMDItemTimeSignature"},
        {"FSContentChangeDate", "kMDItemFSContentChangeDate"},
        {"FSCreationDate", "kMDItemFSCreationDate"},
        {"FSInvisible", "kMDItemFSInvisible"},
        {"FSIsExtensionHidden", "kMDItemFSIsExtensionHidden"},
        {"FSLabel", "kMDItemFSLabel"},
        {"FSName", "kMDItemFSName"},
        {"FSNodeCount", "kMDItemFSNodeCount"},
        {"FSOwnerGroupID", "kMDItemFSOwnerGroupID"},
        {"FSOwnerUserID", "kMDItemFSOwnerUserID"},
        {"FSSize", "kMDItemFSSize"},
        {"Path", "kMDItemPath"},
    };
    return table;
}

// Each round of the loop takes a quoted run, one whitespace character or a word. In "authors ==
// 'Title x'", the word "authors" becomes "kMDItemAuthors", "==" has no entry and is copied, and
// the quoted run keeps its "Title", which gives "kMDItemAuthors == 'Title x'".
std::string SpotlightUserQueryDataSource::spotlightQueryString(std::string_view from)
{
    const auto& lowered = loweredMapper();
    std::string out;
    std::size_t at = 0;
    while (at < from.size()) {
        if (from[at] == '\'') {
            const auto close = from.find('\'', at + 1);
            // Without a closing quote the run reaches to the end of the text. Otherwise it
            // includes the closing quote, which the next round would else take for an opening one.
            const auto end = close == std::string_view::npos ? from.size() : close + 1;
            out += from.substr(at, end - at);
            at = end;
            continue;
        }
        auto [c, after] = scalarAt(from, at);
        if (isWhitespace(c)) {
            out += from.substr(at, after - at);
            at = after;
            continue;
        }
        // The character here is neither a quote nor whitespace, so the loop below takes at least
        // this one. Operators do not end a word: "FSSize>100" is a single word without an entry
        // and stays as typed, whereas "FSSize > 100" gets its full name.
        const auto start = at;
        while (at < from.size() && from[at] != '\'') {
            auto [d, afterD] = scalarAt(from, at);
            if (isWhitespace(d))
                break;
            at = afterD;
        }
        const auto word = from.substr(start, at - start);
        const auto it = lowered.find(lowercased(word));
        out += it != lowered.end() ? std::string_view(it->second) : word;
    }
    return out;
}

// The converter is static and needs nothing from this engine, so it is passed as a plain function.
void SpotlightUserQueryDataSource::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    searchForCommand<SpotlightUserQueryCommand>(query, handler, spotlightQueryString);
}

} // namespace tarnivo
