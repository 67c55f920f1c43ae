#pragma once

#include "query/ImageCategories.h"

#include <QWidget>

class QLineEdit;
class QTreeWidget;

namespace tarnivo {

// The "Image Recognition Categories" window: the labels the image command matches, with a filter.
// One window at a time; main thread.
class AppleMLShowCategoriesVC : public QWidget {
    Q_OBJECT

  public:
    // Brings the open window to the front, or opens one with a fresh list.
    static void show();
    // The open window, or null.
    static AppleMLShowCategoriesVC* shown();

    QLineEdit* filterField() const { return filter; }
    QTreeWidget* table() const { return list; }

  private:
    AppleMLShowCategoriesVC();
    void refill();

    AppleMLShowCategoriesVCContent content;
    QLineEdit* filter = nullptr;
    QTreeWidget* list = nullptr;
};

} // namespace tarnivo
