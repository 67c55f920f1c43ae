/*
 * Narrows a view of the path to its bare file name and copies only the result.
 */
#include "core/SourceFile.h"

namespace tarnivo {

std::string sourceFileBaseName(std::string_view filePath)
{
    if (auto slash = filePath.rfind('/'); slash != std::string_view::npos)
        filePath.remove_prefix(slash + 1);
    // At most one extension is cut: "a.h.cpp" gives "a.h".
    for (std::string_view extension : {".cpp", ".h"}) {
        if (filePath.ends_with(extension)) {
            filePath.remove_suffix(extension.size());
            break;
        }
    }
    return std::string(filePath);
}

} // namespace tarnivo
