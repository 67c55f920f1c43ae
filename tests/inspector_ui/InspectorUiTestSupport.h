#pragma once

#include "tests/core_ui/AlertTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <fstream>
#include <string>

namespace tarnivo::test {

// The texts a user sees in `within`: labels, texts and buttons shown, in the order of the widget tree.
inline QStringList shownTexts(const QWidget& within)
{
    QStringList texts;
    for (auto* widget : within.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&within))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty())
            texts << label->text();
        else if (auto* text = qobject_cast<QTextEdit*>(widget))
            texts << text->toPlainText();
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            texts << button->text();
    }
    return texts;
}

// The shown button whose text or accessible name (an icon's help) is `name`, else null.
template <class Button = QAbstractButton> Button* shownButton(const QWidget& within, const QString& name)
{
    for (auto* button : within.findChildren<Button*>())
        if (button->isVisibleTo(&within) && (button->text() == name || button->accessibleName() == name))
            return button;
    return nullptr;
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace tarnivo::test
