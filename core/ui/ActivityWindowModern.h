#pragma once

#include <memory>

#include <QWidget>

#include "core/ActivityController.h"
#include "core/DefaultsStore.h"

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace tarnivo {

// The progress of one item: a bar of its counts, its count text, its status note and its current
// item. With `reservesItemSpace` the current-item lines are always laid out, so rows of a fixed list
// keep their height. Re-drawn whenever a published property of the item changes.
class ActivityProgressDetails final : public QWidget {
  public:
    ActivityProgressDetails(std::shared_ptr<ActivityItem> item, bool reservesItemSpace,
                            QWidget* parent = nullptr);
    ~ActivityProgressDetails() override;
    void refresh();

  private:
    std::shared_ptr<ActivityItem> item;
    const bool reservesItemSpace;
    ChangeObservers::ID observer;
    QProgressBar* countBar;
    QLabel* rightText;
    QWidget* noteLine;
    QLabel* noteIcon;
    QLabel* note;
    QWidget* currentItemBlock;
    QLabel* currentItemIcon;
    QLabel* currentItem;
    QProgressBar* percentageBar;
    QLabel* percentage;
};

// One row of the Activity window: the item's image and title, a cancel button while a cancel can
// reach the owner, and its progress details.
class ActivityRow final : public QWidget {
  public:
    explicit ActivityRow(std::shared_ptr<ActivityItem> item, QWidget* parent = nullptr);
    ~ActivityRow() override;
    const std::shared_ptr<ActivityItem>& item() const { return item_; }
    void refresh();

  private:
    std::shared_ptr<ActivityItem> item_;
    ChangeObservers::ID observer;
    QLabel* title;
    QToolButton* cancelButton;
};

// The Activity window: one row per registered item, in the order they arrived. Present only while
// the window is open; its frame is kept under "ActivityModern" in the defaults. Main thread.
class ActivityWindowModern final : public QWidget {
  public:
    // Opens the window (a new one when none is open) and answers true when it was not visible
    // before; an open window comes to the front only when `orderFrontIfAlreadyOpen`.
    static bool show(bool orderFrontIfAlreadyOpen,
                     ActivityController& registry = *ActivityController::shared(),
                     DefaultsStore& store = DefaultsStore::standard());
    static ActivityWindowModern* instance();

    static constexpr const char* frameAutosaveName = "ActivityModern";

    ~ActivityWindowModern() override;
    std::vector<ActivityRow*> rows() const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    ActivityWindowModern(ActivityController& registry, DefaultsStore& store);
    void reloadRows();

    std::shared_ptr<ActivityController> registry;
    DefaultsStore& store;
    ChangeObservers::ID observer;
    std::uint64_t statusObserver;
    QVBoxLayout* list;
};

// The registry's hooks: its auto-show and auto-close reach the Activity window.
bool ActivityWindowShow(bool orderFrontIfAlreadyOpen);
void ActivityWindowClose();
void installActivityWindowHooks(ActivityController& registry = *ActivityController::shared());

} // namespace tarnivo
