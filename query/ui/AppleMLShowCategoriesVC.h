#pragma once

#include "query/ImageCategories.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QTreeWidget;

namespace tarnivo {

// The "Image Recognition Categories" window: the labels the image command matches, with a filter.
// One window at a time; main thread.
class AppleMLShowCategoriesVC : public QWidget {
    Q_OBJECT

  public:
    // The key the window's frame is kept under between launches.
    static constexpr const char* frameAutosaveName = "AppleMLShowCategoriesVC_1";

    // Brings the open window to the front, or opens one with a fresh list; when no classifier can list
    // the categories, the error alert tells so and the window shows one row saying it.
    static void show();
    // The open window, or null.
    static AppleMLShowCategoriesVC* shown();

    // Where a new window takes its classifier from: the settings' one unless a test replaces it.
    static std::function<std::shared_ptr<ImageClassifier>()> makeClassifier;

    QLineEdit* filterField() const { return filter; }
    QTreeWidget* table() const { return list; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    AppleMLShowCategoriesVC();
    void refill();
    void saveFrameSoon();
    void saveFrame();

    AppleMLShowCategoriesVCContent content;
    QLineEdit* filter = nullptr;
    QTreeWidget* list = nullptr;
};

} // namespace tarnivo
