/*
 * Turns a choice in the criteria menu into an edited query text, keeping no copy of the query. The
 * insert and remove paths read the field's current text, parse it, let a QueryEditor change it and
 * write the result back. A choice first checks whether the command is there, then takes one of the
 * two paths; inserting ends in set, which also places the selection. The field is held weakly and
 * locked at each use: once it is gone the query reads as empty and writes do nothing.
 */
#include "window/SearchArgumentsPopupController.h"

#include "core/DefaultsStore.h"
#include "core/StringUtils.h"
#include "platform/tags/LabelTagManager.h"
#include "query/Command.h"
#include "query/QueryContainer.h"
#include "query/QueryEditor.h"
#include "query/QueryTextSelection.h"
#include "query/TextSupport.h"
#include "window/QueryField.h"

#include <algorithm>

namespace tarnivo {

namespace {

QueryContainer parsed(const std::string& text)
{
    return QueryContainer(text);
}

} // namespace

SearchArgumentsPopupController::SearchArgumentsPopupController(SearchArgumentsContext context,
                                                               DefaultsStore& defaults)
    : context_(context), defaults(defaults)
{
}

std::vector<SearchCriterion> SearchArgumentsPopupController::criteria() const
{
    // Image recognition is always offered: without a classifier the command says so once and finds nothing.
    return SearchArgumentsCatalog::criteria(context_, false, true);
}

std::string SearchArgumentsPopupController::queryText() const
{
    const auto fields = queryTextFields.lock();
    return fields ? fields->stringValue() : std::string();
}

bool SearchArgumentsPopupController::isChecked(const std::string& example) const
{
    return SearchArgumentsCatalog::isCommandActive(example, queryText());
}

void SearchArgumentsPopupController::choose(const std::string& example)
{
    const auto command = SearchArgumentsCatalog::commandForExample(example);
    // An example that yields no command ends here, because both branches below dereference the
    // pointer.
    if (!command)
        return;
    if (isChecked(example))
        remove(*command);
    else
        insert(command, true);
}

void SearchArgumentsPopupController::insert(const std::shared_ptr<Command>& command, bool useExample)
{
    QueryEditor editor(parsed(queryText()));
    editor.insert(command, useExample);
    set(editor.string(), useExample ? command->commandExample() : std::string());
}

void SearchArgumentsPopupController::remove(const Command& command)
{
    const auto fields = queryTextFields.lock();
    if (!fields)
        return;
    QueryEditor editor(parsed(fields->stringValue()));
    editor.remove(command);
    fields->setStringValue(editor.string(), false);
}

void SearchArgumentsPopupController::set(const std::string& text, const std::string& portion)
{
    const auto fields = queryTextFields.lock();
    if (!fields)
        return;
    const auto shown = QueryTextSelection::withAutoSelect(text, portion);
    fields->setStringValue(shown.text, false);
    if (!shown.selection)
        return;
    // The selection comes in UTF-8 bytes, the field counts UTF-16 units. With "é abc" and "abc"
    // selected, byte 3 becomes unit 2, since "é" takes two bytes but one unit. Both ends are
    // converted and then subtracted, so non-ASCII text inside the selection is measured rightly
    // too.
    const auto start = utf16OffsetFromUtf8(shown.text, shown.selection->start);
    const auto end = utf16OffsetFromUtf8(shown.text, shown.selection->start + shown.selection->length);
    fields->setSelection({static_cast<int>(start), static_cast<int>(end - start)});
}

bool SearchArgumentsPopupController::showsInvisibleItems() const { return defaults.boolValue(showInvisibleKey); }

void SearchArgumentsPopupController::toggleShowInvisibleItems()
{
    defaults.set(showInvisibleKey, !showsInvisibleItems());
}

SearchArgumentsPopupController::TagList SearchArgumentsPopupController::tagList()
{
    TagList list;
    const auto& names = fileLabelNames();
    const auto& colors = fileLabelColors();
    // Names and colours are paired by index, so the shorter list sets the limit. Entry 0 is left
    // out of the menu by starting at 1.
    const auto count = std::min(names.size(), colors.size());
    std::vector<std::string> lowered;
    for (std::size_t i = 1; i < count; ++i) {
        list.labels.push_back({names[i], colors[i]});
        lowered.push_back(lowercased(names[i]));
    }
    // Compared in lower case, so a known tag "red" is dropped when a label "Red" is already
    // listed.
    for (const auto& tag : LabelTagManager::shared().tagsForDisplay())
        if (std::find(lowered.begin(), lowered.end(), lowercased(tag)) == lowered.end())
            list.knownTags.push_back({tag, std::nullopt});
    return list;
}

std::vector<SearchArgumentsPopupController::Tag> SearchArgumentsPopupController::tags()
{
    auto list = tagList();
    list.labels.insert(list.labels.end(), list.knownTags.begin(), list.knownTags.end());
    return list.labels;
}

} // namespace tarnivo
