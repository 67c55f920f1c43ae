#pragma once

#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "platform/bookmarks/Security.h"
#include "platform/tags/FileTags.h"
#include "platform/tags/LabelTagManager.h"
#include "sidebar/GroupStore.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "window/ui/QueryWindowController.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo::test {

// The item of that title in a menu or its submenus, each filled as it would be when it opens; none.
inline QAction* actionTitled(QMenu* menu, const QString& title)
{
    emit menu->aboutToShow();
    for (auto* action : menu->actions()) {
        if (action->text() == title)
            return action;
        if (action->menu())
            if (auto* inner = actionTitled(action->menu(), title))
                return inner;
    }
    return nullptr;
}

// Query windows over defaults in memory and private settings folders; every window still open is closed
// at the end.
struct WindowsTest : WidgetsTest {
    WindowsTest()
    {
        MainQueue::bind(std::make_shared<QtMainQueue>());
        Preferences::startup(std::nullopt, *defaults);
        environment->defaults = defaults.get();
        environment->location.groups = &groups;
        environment->location.security = &security;
        environment->content.inspector.tags = &tags;
        environment->terminate = [this] { ++terminations; };
    }
    ~WindowsTest() override
    {
        for (auto* window : std::vector(QueryWindowController::allQueryWindows()))
            window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainQueue::unbind();
    }

    // Key presses as the keyboard gives them.
    static void type(QWidget* target, const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }

    // The lines of a file that a program writes whole (through a rename), once it is there.
    std::vector<std::string> linesOnceWritten(const std::filesystem::path& file)
    {
        runUntil([&] { return std::filesystem::exists(file); });
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    ScopedXdg xdg;
    std::unique_ptr<DefaultsStore> defaults = std::make_unique<DefaultsStore>("");
    GroupStore groups{*defaults};
    Security security{*defaults};
    LabelTagManager tags{*defaults, tagNames};
    int terminations = 0;
    // What the test's windows are made with; a test sets its parts before making a window.
    const std::shared_ptr<QueryWindowController::Environment> environment =
        std::make_shared<QueryWindowController::Environment>();
};

} // namespace tarnivo::test
