/*
 * Routes reads and writes of a row's controls to the getter and setter closures stored beside each
 * control. Callers address a control by its index; a control without closures, as label() makes
 * it, reads as an empty string and ignores writes. The factory functions wrap the command's fields
 * so that a value of the wrong variant kind, or a menu index outside the choices, does not reach
 * them.
 */
#include "query/CommandRowEditorView.h"

#include <algorithm>

namespace tarnivo {

std::vector<RowControl> BoundCommandRow::controls() const
{
    std::vector<RowControl> list;
    for (const auto& b : bindings)
        list.push_back(b.control);
    return list;
}

RowValue BoundCommandRow::value(std::size_t control) const
{
    if (control >= bindings.size() || !bindings[control].get)
        return std::string();
    return bindings[control].get();
}

void BoundCommandRow::setValue(std::size_t control, const RowValue& value)
{
    if (control >= bindings.size() || !bindings[control].set)
        return;
    bindings[control].set(value);
}

BoundCommandRow::Binding BoundCommandRow::label(std::string text)
{
    return {{.kind = RowControl::Kind::label, .title = std::move(text)}, nullptr, nullptr};
}

BoundCommandRow::Binding BoundCommandRow::textField(std::string title, std::string placeholder, double width,
                                                    double minimumWidth, std::function<std::string()> get,
                                                    std::function<void(std::string)> set)
{
    return {{.kind = RowControl::Kind::text,
             .title = std::move(title),
             .placeholder = std::move(placeholder),
             .width = width,
             .minimumWidth = minimumWidth},
            [get] { return RowValue(get()); },
            [set](const RowValue& v) {
                if (const auto* text = std::get_if<std::string>(&v))
                    set(*text);
            }};
}

BoundCommandRow::Binding BoundCommandRow::choice(std::string title, std::vector<std::string> choices, double width,
                                                 std::function<std::int64_t()> get,
                                                 std::function<void(std::int64_t)> set)
{
    // Counted before the vector is moved into the control on the next line; the setter needs the
    // number later to refuse an index such as -1, which means no entry.
    const auto count = static_cast<std::int64_t>(choices.size());
    return {{.kind = RowControl::Kind::choice, .title = std::move(title), .choices = std::move(choices), .width = width},
            [get] { return RowValue(get()); },
            [set, count](const RowValue& v) {
                if (const auto* index = std::get_if<std::int64_t>(&v); index && *index >= 0 && *index < count)
                    set(*index);
            }};
}

BoundCommandRow::Binding BoundCommandRow::includeOrExclude(bool& excluding)
{
    // Both closures keep a reference to the caller's flag, so the flag has to live as long as the
    // row. Index 0 is false and 1 is true; choice() has already refused other indexes.
    return choice(
        "", {"include in results", "exclude from results"}, 180, [&excluding] { return std::int64_t(excluding); },
        [&excluding](std::int64_t index) { excluding = index == 1; });
}

BoundCommandRow::Binding BoundCommandRow::number(std::string title, std::int64_t minimum, std::int64_t maximum,
                                                 double width, std::int64_t& field)
{
    return {{.kind = RowControl::Kind::number,
             .title = std::move(title),
             .minimum = minimum,
             .maximum = maximum,
             .width = width},
            [&field] { return RowValue(field); },
            [&field, minimum, maximum](const RowValue& v) {
                // A number out of range is pulled to the nearest bound, not refused: with bounds 1
                // and 10, 15 stores 10. std::clamp requires that minimum is not above maximum.
                if (const auto* n = std::get_if<std::int64_t>(&v))
                    field = std::clamp(*n, minimum, maximum);
            }};
}

} // namespace tarnivo
