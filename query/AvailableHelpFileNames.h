#pragma once

#include <functional>
#include <string>

namespace tarnivo {

// The help documents the query commands point to, in their stored order.
enum class AvailableHelpFileNames : int {
    imageRecognition,
    caseSensitivity,
    wholeWords,
    dateSearches,
    fileExtensions,
    excludingFolders,
    exactNames,
    inside,
    fileTags,
    locked,
    mailSearch,
    notWords,
    regex,
    maximumFolderDepth,
    nameAndPathLength,
    showApp,
    showInvisibleItems,
    fileSizeApproximately,
    spotlight,
    kind,
    textContent,
    scripts,
    wildcards,
};

// The document's file name in the help window's folder, as "Date Searches.md".
std::string helpFileName(AvailableHelpFileNames document);

// The command reference the Add Criteria menu offers.
inline constexpr const char* quickReferenceHelpFile = "Quick Reference.2.md";

// Opens the help window on a document by its file name; what the application hands the windows.
using ShowHelpFile = std::function<void(const std::string& fileName)>;

} // namespace tarnivo
