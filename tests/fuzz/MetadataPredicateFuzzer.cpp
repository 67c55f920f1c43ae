// Feeds arbitrary predicate text to the metadata predicate parser and evaluates what parses on one
// item with a value of every type.
#include "platform/metadata/MetadataItem.h"
#include "platform/metadata/MetadataPredicate.h"
#include "platform/metadata/MetadataPredicateError.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static const tarnivo::MetadataItem item(
        {
            {tarnivo::MetadataAttribute::fsName, std::string("Report 2024.pdf")},
            {tarnivo::MetadataAttribute::fsSize, std::int64_t{4096}},
            {tarnivo::MetadataAttribute::fsContentChangeDate, tarnivo::MetadataDate{1.7e9}},
            {tarnivo::MetadataAttribute::userTags, std::vector<std::string>{"Red", "work"}},
            {"kMDItemDurationSeconds", 12.5},
            {"kMDItemIsScreenCapture", true},
        },
        false);
    try {
        const tarnivo::MetadataPredicate predicate =
            tarnivo::MetadataPredicate::parse(std::string_view(reinterpret_cast<const char*>(bytes), size));
        predicate.attributes();
        predicate.evaluate(item);
    } catch (const tarnivo::MetadataPredicateError&) {
    }
    return 0;
}
