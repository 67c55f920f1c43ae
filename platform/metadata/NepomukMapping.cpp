#include "platform/metadata/NepomukMapping.h"

#include <array>

namespace tarnivo {

namespace {

using S = NepomukMapping::Subject;
using K = NepomukMapping::Kind;

constexpr std::string_view authorNames = "(nco:creator|nmm:artist)/(nco:fullname|nmm:artistName)";
constexpr std::string_view authorEmails = "nco:creator/nco:hasEmailAddress/nco:emailAddress";

constexpr std::array mappings = {
    // The file itself.
    NepomukMapping{"kMDItemPath", S::file, "nie:url", K::fileURL},
    NepomukMapping{"kMDItemFSName", S::file, "nfo:fileName", K::text},
    NepomukMapping{"kMDItemDisplayName", S::file, "nfo:fileName", K::text},
    NepomukMapping{"kMDItemFSSize", S::file, "nfo:fileSize", K::integer},
    NepomukMapping{"kMDItemFSCreationDate", S::file, "nfo:fileCreated", K::date},
    NepomukMapping{"kMDItemFSContentChangeDate", S::file, "nfo:fileLastModified", K::date},
    NepomukMapping{"kMDItemLastUsedDate", S::file, "nfo:fileLastAccessed", K::date},
    NepomukMapping{"kMDItemUserTags", S::file, "nao:hasTag/nao:prefLabel", K::text, true},
    // What the file holds.
    NepomukMapping{"kMDItemContentType", S::content, "nie:mimeType", K::text},
    NepomukMapping{"kMDItemTitle", S::content, "nie:title", K::text},
    NepomukMapping{"kMDItemAuthors", S::content, authorNames, K::text, true},
    NepomukMapping{"kMDItemAuthorAddresses", S::content, authorEmails, K::text, true},
    NepomukMapping{"kMDItemAuthorEmailAddresses", S::content, authorEmails, K::text, true},
    NepomukMapping{"kMDItemContributors", S::content, "nco:contributor/nco:fullname", K::text, true},
    NepomukMapping{"kMDItemPublishers", S::content, "nco:publisher/nco:fullname", K::text, true},
    NepomukMapping{"kMDItemCreator", S::content, "nie:generator", K::text},
    NepomukMapping{"kMDItemEncodingApplications", S::content, "nie:generator", K::text, true},
    NepomukMapping{"kMDItemComment", S::content, "nie:comment", K::text},
    NepomukMapping{"kMDItemCopyright", S::content, "nie:copyright", K::text},
    NepomukMapping{"kMDItemRights", S::content, "nie:license", K::text},
    NepomukMapping{"kMDItemDescription", S::content, "nie:description", K::text},
    NepomukMapping{"kMDItemSubject", S::content, "nie:subject", K::text},
    NepomukMapping{"kMDItemKeywords", S::content, "nie:keyword", K::text, true},
    NepomukMapping{"kMDItemLanguages", S::content, "nie:language", K::text, true},
    NepomukMapping{"kMDItemIdentifier", S::content, "nie:identifier", K::text},
    NepomukMapping{"kMDItemVersion", S::content, "nie:version", K::text},
    NepomukMapping{"kMDItemTextContent", S::content, "nie:plainTextContent", K::text},
    NepomukMapping{"kMDItemNumberOfPages", S::content, "nfo:pageCount", K::integer},
    NepomukMapping{"kMDItemStarRating", S::content, "nao:numericRating", K::number},
    // Images and photos.
    NepomukMapping{"kMDItemPixelWidth", S::content, "nfo:width", K::integer},
    NepomukMapping{"kMDItemPixelHeight", S::content, "nfo:height", K::integer},
    NepomukMapping{"kMDItemResolutionWidthDPI", S::content, "nfo:horizontalResolution", K::number},
    NepomukMapping{"kMDItemResolutionHeightDPI", S::content, "nfo:verticalResolution", K::number},
    NepomukMapping{"kMDItemBitsPerSample", S::content, "nfo:bitDepth", K::number},
    NepomukMapping{"kMDItemAcquisitionMake", S::content, "nfo:equipment/nfo:manufacturer", K::text},
    NepomukMapping{"kMDItemAcquisitionModel", S::content, "nfo:equipment/nfo:model", K::text},
    NepomukMapping{"kMDItemFNumber", S::content, "nmm:fnumber", K::number},
    NepomukMapping{"kMDItemExposureTimeSeconds", S::content, "nmm:exposureTime", K::number},
    NepomukMapping{"kMDItemFocalLength", S::content, "nmm:focalLength", K::number},
    NepomukMapping{"kMDItemISOSpeed", S::content, "nmm:isoSpeed", K::number},
    NepomukMapping{"kMDItemNamedLocation", S::content, "slo:location/nie:title", K::text},
    NepomukMapping{"kMDItemCity", S::content, "slo:location/slo:postalAddress/nco:locality", K::text},
    NepomukMapping{"kMDItemStateOrProvince", S::content, "slo:location/slo:postalAddress/nco:region",
                   K::text},
    NepomukMapping{"kMDItemCountry", S::content, "slo:location/slo:postalAddress/nco:country", K::text},
    // Audio and video.
    NepomukMapping{"kMDItemDurationSeconds", S::content, "nfo:duration", K::number},
    NepomukMapping{"kMDItemAlbum", S::content, "nmm:musicAlbum/nie:title", K::text},
    NepomukMapping{"kMDItemComposer", S::content, "nmm:composer/nmm:artistName", K::text},
    NepomukMapping{"kMDItemLyricist", S::content, "nmm:lyricist/nmm:artistName", K::text},
    NepomukMapping{"kMDItemPerformers", S::content, "nmm:performer/nmm:artistName", K::text, true},
    NepomukMapping{"kMDItemDirector", S::content, "nmm:director/nmm:artistName", K::text},
    NepomukMapping{"kMDItemProducer", S::content, "nmm:producedBy/nmm:artistName", K::text},
    NepomukMapping{"kMDItemMusicalGenre", S::content, "nmm:genre", K::text},
    NepomukMapping{"kMDItemAudioTrackNumber", S::content, "nmm:trackNumber", K::integer},
    NepomukMapping{"kMDItemTempo", S::content, "nmm:beatsPerMinute", K::number},
    NepomukMapping{"kMDItemAudioSampleRate", S::content, "nfo:sampleRate", K::number},
    NepomukMapping{"kMDItemAudioChannelCount", S::content, "nfo:channels", K::integer},
    NepomukMapping{"kMDItemAudioBitRate", S::content, "nfo:averageBitrate", K::number},
    NepomukMapping{"kMDItemCodecs", S::content, "nfo:codec", K::text, true},
    NepomukMapping{"kMDItemRecordingDate", S::content, "nie:contentCreated", K::date},
};

} // namespace

const NepomukMapping* NepomukMapping::find(std::string_view attribute)
{
    for (const NepomukMapping& m : mappings)
        if (m.attribute == attribute)
            return &m;
    return nullptr;
}

std::span<const NepomukMapping> NepomukMapping::all()
{
    return mappings;
}

} // namespace tarnivo
