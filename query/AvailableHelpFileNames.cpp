/*
 * Maps a help document's enum value to a file name by using the value as an index into a fixed
 * table of titles and adding the extension.
 */
#include "query/AvailableHelpFileNames.h"

#include <array>

namespace tarnivo {

std::string helpFileName(AvailableHelpFileNames document)
{
    // Position is the only link to the enum: the title at index n belongs to the enumerator with
    // value n, so both lists must change together. The wording may differ, as index 18 is
    // spotlight there and "File Index" here. With fewer than 23 titles the array would still
    // compile and end in null pointers.
    static constexpr std::array<const char*, 23> titles{"Image Recognition",
                                                        "Case Sensitivity",
                                                        "Whole Words",
                                                        "Date Searches",
                                                        "File Extensions",
                                                        "Excluding Folders",
                                                        "Exact Names",
                                                        "Inside",
                                                        "File Tags",
                                                        "Locked",
                                                        "Mail Search",
                                                        "NOT",
                                                        "Regex",
                                                        "Maximum Folder Depth",
                                                        "Name & Path Length",
                                                        "Show App",
                                                        "Show Invisible Items",
                                                        "File Size Approximately",
                                                        "File Index",
                                                        "Kind",
                                                        "Text Content",
                                                        "Scripts",
                                                        "Wildcards"};
    // at() throws std::out_of_range for a value outside 0 to 22; a negative one becomes a huge
    // index. notWords is 11 and gives "NOT.md".
    return std::string(titles.at(static_cast<std::size_t>(document))) + ".md";
}

} // namespace tarnivo
