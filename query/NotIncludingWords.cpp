/*
 * Rejects search results whose own name contains one of the minus words. setRawWords fills two
 * parallel lists: the raw words serve the editor row and copies, the normalised ones serve
 * matching and the query text. The constructor and the row's edit callback both go through it,
 * which keeps the lists in step.
 */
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
        // One dash at most is removed, so "--old" is searched as "-old"; a lone "-" leaves an
        // empty word that checkName has to ignore.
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
        // An empty word would be found in every name and exclude everything, so it is skipped.
        return !w.empty() && name.find(w) != std::string::npos;
    });
    return hit ? CommandApplyResult::exclude : CommandApplyResult::accept;
}

CommandApplyResult NotIncludingWords::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                      const QueryContainer&)
{
    // Only the last path component is judged: with "-old", "/old/report.txt" is accepted and
    // "/docs/Old.txt" is excluded.
    return checkName(lastPathComponent(to.path));
}

bool NotIncludingWords::isReplaceableWith(const Command& otherCmd) const
{
    return dynamic_cast<const NotIncludingWords*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> NotIncludingWords::copy() const
{
    // Built from the raw words because the constructor strips a dash again: taken from words_, the
    // "-old" of a raw "--old" would become "old".
    return std::make_shared<NotIncludingWords>(rawWords_);
}

std::optional<AvailableHelpFileNames> NotIncludingWords::helpFileName() const
{
    return AvailableHelpFileNames::notWords;
}

std::shared_ptr<CommandRowEditorView> NotIncludingWords::commandRowEditorView()
{
    auto words = BoundCommandRow::textField(
        "", "Comma-separated words", 0, 280,
        [this] {
            std::string joined;
            for (const auto& word : rawWords_)
                joined += (joined.empty() ? "" : ", ") + word;
            return joined;
        },
        [this](const std::string& text) {
            std::vector<std::string> pieces;
            std::size_t at = 0;
            // Splits at commas, trims each piece and drops blank ones: " red car, ,-old" gives
            // "red car" and "-old".
            while (at <= text.size()) {
                const auto comma = std::min(text.find(',', at), text.size());
                const auto first = text.find_first_not_of(" \t\r\n", at);
                if (first != std::string::npos && first < comma) {
                    const auto last = text.find_last_not_of(" \t\r\n", comma - 1);
                    pieces.push_back(text.substr(first, last - first + 1));
                }
                at = comma + 1;
            }
            setRawWords(std::move(pieces));
        });
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Not including words"),
        std::move(words),
    });
}

} // namespace tarnivo
