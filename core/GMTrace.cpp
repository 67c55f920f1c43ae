/*
 * Gives the process one shared trail and joins its lines, under their lock, into one string that
 * is empty without lines.
 */
#include "core/GMTrace.h"

namespace tarnivo {

GMTrace& GMTrace::shared()
{
    static GMTrace* trace = new GMTrace(); // lives for the process
    return *trace;
}

std::string GMTrace::description() const
{
    return lines.read([](const std::vector<std::string>& all) {
        std::string text;
        for (const auto& line : all)
            text += (text.empty() ? "" : ",") + line;
        return text;
    });
}

} // namespace tarnivo
