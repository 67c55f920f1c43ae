#pragma once

#include "window/BrowsePlacardModel.h"

#include <QWidget>

class QComboBox;
class QToolButton;

namespace tarnivo {

// The bar above the results while the window browses inside an archive: a close button and a pop-up
// of the browsed level and the levels above it, the browsed one first. Main thread.
class BrowsePlacardView final : public QWidget {
  public:
    explicit BrowsePlacardView(QWidget* parent = nullptr);
    // Shows the model as it is now (the view keeps no copy of its closures).
    void showModel(const BrowsePlacardModel& model);
    QComboBox& picker() const { return *picker_; }
    QToolButton& closeButton() const { return *close; }

  private:
    const BrowsePlacardModel* model = nullptr;
    QToolButton* close = nullptr;
    QComboBox* picker_ = nullptr;
};

} // namespace tarnivo
