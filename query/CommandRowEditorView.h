#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tarnivo {

// What the visual query editor shows for one command. The editor's widgets are built from it in ui/ code;
// commands with their own editor row return a subclass.
class CommandRowEditorView {
  public:
    virtual ~CommandRowEditorView() = default;
};

// The row every command gets unless it supplies its own: a vertical stack, leading-aligned with 4 points of
// spacing, holding one text line in the body font.
class DefaultCommandRowEditorView : public CommandRowEditorView {
  public:
    explicit DefaultCommandRowEditorView(std::string text) : text(std::move(text)) {}

    static constexpr double spacing = 4;
    const std::string text;
};

// One control of an editable row, side by side with the others, 8 points apart.
struct RowControl {
    enum class Kind {
        label,   // fixed text
        text,    // a text field; value: its text
        decimal, // a text field for a number with at most two fraction digits; value: its text
        choice,  // a menu picker; value: the index of the chosen entry, -1 for none
        number,  // a stepper with a field; value: the number, kept within minimum and maximum
        date,    // a date picker showing the day; value: seconds since 1970
    };
    Kind kind = Kind::label;
    // A label's text, or the title shown before a picker or field (may be empty).
    std::string title;
    std::string placeholder;
    std::vector<std::string> choices;
    struct InsertEntry {
        std::string title;
        std::string value;
        bool operator==(const InsertEntry&) const = default;
    };
    // Entries of an "Insert" menu beside a text field; choosing one sets the field's value to the entry's.
    std::vector<InsertEntry> insertMenu;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    // Points; 0 for the control's natural width.
    double width = 0;
    double minimumWidth = 0;
    // A hidden control keeps its place in controls() so that indexes stay fixed.
    bool visible = true;
};

using RowValue = std::variant<std::string, std::int64_t>;

// The editor row of a command with values: its controls write the command's fields in place. A row is bound
// to the command object that made it and must not outlive it; the editor then writes the query text anew from
// its commands. Main thread only.
class CommandRow : public CommandRowEditorView {
  public:
    virtual std::vector<RowControl> controls() const = 0;
    virtual RowValue value(std::size_t control) const = 0;
    // A value of the wrong kind or for a label is ignored; a text that does not read as a number leaves the
    // value as it was.
    virtual void setValue(std::size_t control, const RowValue& value) = 0;
};

// A row made of controls each bound to a getter and a setter of the command.
class BoundCommandRow final : public CommandRow {
  public:
    struct Binding {
        RowControl control;
        std::function<RowValue()> get;
        std::function<void(const RowValue&)> set;
    };
    explicit BoundCommandRow(std::vector<Binding> bindings) : bindings(std::move(bindings)) {}

    std::vector<RowControl> controls() const override;
    RowValue value(std::size_t control) const override;
    void setValue(std::size_t control, const RowValue& value) override;

    static Binding label(std::string text);
    static Binding textField(std::string title, std::string placeholder, double width, double minimumWidth,
                             std::function<std::string()> get, std::function<void(std::string)> set);
    static Binding choice(std::string title, std::vector<std::string> choices, double width,
                          std::function<std::int64_t()> get, std::function<void(std::int64_t)> set);
    // The common picker of the filter commands: "include in results" (false) and "exclude from results" (true).
    static Binding includeOrExclude(bool& excluding);
    static Binding number(std::string title, std::int64_t minimum, std::int64_t maximum, double width,
                          std::int64_t& field);

  private:
    std::vector<Binding> bindings;
};

} // namespace tarnivo
