/*
 * Chooses and orders help documents by file name alone, without touching the disk. The help window
 * passes a folder's names through listed(), shows title() of what is left and turns a requested
 * name into a row with rowOf(), so rows and names must come from the same sorted list.
 */
#include "app/HelpFiles.h"

#include <algorithm>
#include <charconv>

namespace tarnivo::HelpFiles {

namespace {

constexpr std::string_view extension = ".md";

std::string stem(const std::string& fileName)
{
    return fileName.substr(0, fileName.size() - extension.size());
}

// The key is the text after the stem's last dot, and counts if the whole of it is a number:
// "Release Notes.3.md" gives 3, while "Notes.3a.md" or a number too big for int gives 1000.
int orderKey(const std::string& fileName)
{
    const std::string base = stem(fileName);
    const auto dot = base.rfind('.');
    if (dot == std::string::npos)
        return 1000;
    std::string_view digits(base);
    digits.remove_prefix(dot + 1);
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    int key = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty() ? key : 1000;
}

} // namespace

std::vector<std::string> listed(std::vector<std::string> fileNames)
{
    std::erase_if(fileNames, [](const std::string& name) {
        return name.size() <= extension.size() || !name.ends_with(extension) || name.starts_with('.');
    });
    std::stable_sort(fileNames.begin(), fileNames.end(), [](const std::string& a, const std::string& b) {
        const int ka = orderKey(a), kb = orderKey(b);
        return ka != kb ? ka < kb : a < b;
    });
    return fileNames;
}

std::string title(const std::string& fileName)
{
    std::string base = fileName.ends_with(extension) ? stem(fileName) : fileName;
    if (const auto dot = base.rfind('.'); dot != std::string::npos)
        base.erase(dot);
    return base;
}

std::size_t rowOf(const std::vector<std::string>& listed, const std::string& fileName)
{
    const auto it = std::find(listed.begin(), listed.end(), fileName);
    return it == listed.end() ? 0 : std::size_t(it - listed.begin());
}

} // namespace tarnivo::HelpFiles
