#pragma once

#include "tests/core/SafetyLimit.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace tarnivo::test {

// A QApplication for one test, with a loop runner that gives up after a while.
class WidgetsTest : public ::testing::Test {
  protected:
    // Runs the event loop until `done` holds; the limit is a safety net only.
    void runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = safetyLimit)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < limit.count())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(done()) << "timed out";
    }

    int argc = 1;
    char name[8] = "tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// Answers every modal message box that opens by clicking the button titled `buttonTitle`, and keeps
// the texts of the boxes it saw.
class AlertAnswerer {
  public:
    explicit AlertAnswerer(QString buttonTitle) : title(std::move(buttonTitle))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.push_back(box->text().toStdString());
            informative.push_back(box->informativeText().toStdString());
            icons.push_back(box->icon());
            int open = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                open += qobject_cast<QMessageBox*>(widget) && widget->isVisible();
            mostOpenAtOnce = std::max(mostOpenAtOnce, open);
            for (QAbstractButton* button : box->buttons())
                if (button->text() == title) {
                    button->click();
                    return;
                }
            box->reject();
        });
        timer.start(5);
    }
    std::vector<std::string> seen;
    std::vector<std::string> informative; // each alert's informative text, in the order seen
    std::vector<int> icons;               // each alert's QMessageBox::Icon
    int mostOpenAtOnce = 0;

  private:
    QString title;
    QTimer timer;
};

} // namespace tarnivo::test
