#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QWidget>

#include "caches/manage/CachingSettingsModel.h"
#include "core/ChangeObservers.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QMouseEvent;
class QPushButton;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;

namespace tarnivo {

class ActivityItem;
class ActivityProgressDetails;
class CacheListModel;
class DefaultsStore;

// The Caching pane of the Settings window: the general caching settings, the list of caches with its
// button bar, and the settings of the selected cache. A thin view over `CachingSettingsModel`.
class CachingSettingsPane final : public QWidget {
  public:
    // `environment`'s panels and desktop calls are filled in here where left null.
    CachingSettingsPane(CachingSettingsModel::Environment environment, DefaultsStore& defaults,
                        QWidget* parent = nullptr);
    ~CachingSettingsPane() override;

    CachingSettingsModel& model() { return *model_; }
    QListView* cacheList() const { return list; }

    // The pane came on screen: nothing selected, the list read again.
    void appeared();
    // The general settings as stored now.
    void refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeGeneralSettings();
    QWidget* makeCacheList();
    QWidget* makeButtonBar();
    void rebuildDetails();
    void modelChanged();
    void showContextMenu(const QPoint& position);
    // Each row with a running activity shows its progress and, while it can be stopped, a stop button.
    void followActivities();
    void placeActivityControls();
    // A press, drag or release of the primary button over the rows.
    void trackSelection(const QMouseEvent& mouse);

    DefaultsStore& defaults;
    std::shared_ptr<CachingSettingsModel> model_;
    ChangeObservers::ID modelObserver = 0;
    CacheListModel* rows = nullptr;

    QCheckBox* diskCaching = nullptr;
    QLabel* description = nullptr;
    QComboBox* defaultFrequency = nullptr;
    QCheckBox* timeUpdates = nullptr;
    QTimeEdit* updateTime = nullptr;
    QListView* list = nullptr;
    QLabel* emptyHint = nullptr;
    QWidget* dropBorder = nullptr;
    struct ActivityControls {
        std::shared_ptr<ActivityItem> item;
        ActivityProgressDetails* progress = nullptr;
        QToolButton* stop = nullptr;
    };
    std::map<Uuid, ActivityControls> activityControls;
    QToolButton* addButton = nullptr;
    QToolButton* removeButton = nullptr;
    QToolButton* refreshButton = nullptr;
    QWidget* details = nullptr;
    QVBoxLayout* detailsLayout = nullptr;
    QWidget* detailsContent = nullptr;
    bool updating = false;
    // During one press-and-drag: whether it began on a row.
    std::optional<bool> dragBeganOnRow;
};

} // namespace tarnivo
