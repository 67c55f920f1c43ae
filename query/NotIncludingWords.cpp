#include "query/NotIncludingWords.h"

#include "platform/fs/PathText.h"
#include "query/TextSupport.h"
#include "protocol/SearchResult.h"

#include <algorithm>

namespace tarnivo {

NotIncludingWords::NotIncludingWords(std::vector<std::string> words) : CommandBase({.isOnlyAFilter = true})
{
    setRawWords(std::move(words));
}

void NotIncludingWords::setRawWords(std::vector<std::string> words)
{
    rawWords_ = std::move(words);
    words_.clear();
    for (const std::string& raw : rawWords_) {
        std::string_view w = raw;
        if (!w.empty() && w.front() == '-')
            w.remove_prefix(1);
        words_.push_back(lowercased(w));
    }
}

std::string NotIncludingWords::commandToString() const
{
    std::string out;
    for (const std::string& w : words_) {
        if (!out.empty())
            out += ' ';
        out += '-';
        out += w;
    }
    return out;
}

CommandApplyResult NotIncludingWords::checkName(std::string_view itemName) const
{
    const std::string name = lowercased(itemName);
    const bool hit = std::any_of(words_.begin(), words_.end(), [&](const std::string& w) {
        return !w.empty() && name.find(w) != std::string::npos;
    });
    return hit ? CommandApplyResult::exclude : CommandApplyResult::accept;
}

CommandApplyResult NotIncludingWords::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                      const QueryContainer&)
{
    return checkName(lastPathComponent(to.path));
}

bool NotIncludingWords::isReplaceableWith(const Command& otherCmd) const
{
    return dynamic_cast<const NotIncludingWords*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> NotIncludingWords::copy() const
{
    return std::make_shared<NotIncludingWords>(rawWords_);
}

std::optional<AvailableHelpFileNames> NotIncludingWords::helpFileName() const
{
    return static_cast<AvailableHelpFileNames>(11); // "NOT.rtf"
}

} // namespace tarnivo
