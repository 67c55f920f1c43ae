#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "caches/manage/CacheViewerModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QTreeView;

namespace tarnivo {

class CacheEntriesModel;
class CachePathsModel;

// The Cache Viewer: one cache's names or words, filtered, and the paths behind the chosen one. At
// most one is open. A thin view over `CacheViewerModel`.
class CacheViewerWindow final : public QWidget {
  public:
    // Opens the window, or brings the open one forward, over `cacheSource`.
    static CacheViewerWindow* show(std::function<CacheViewerModel::Caches()> cacheSource);
    static CacheViewerWindow* shown();
    ~CacheViewerWindow() override;

    CacheViewerModel& model() { return *viewer; }
    QTreeView* entriesView() const { return entries; }
    QListView* pathsView() const { return paths; }
    QLabel* statusLine() const { return status; }

  private:
    explicit CacheViewerWindow(std::function<CacheViewerModel::Caches()> cacheSource);
    void modelChanged();
    void showPathsMenu(const QPoint& position);

    std::shared_ptr<CacheViewerModel> viewer;
    ChangeObservers::ID observer = 0;
    CacheEntriesModel* entriesModel = nullptr;
    CachePathsModel* pathsModel = nullptr;
    bool updating = false;

    QComboBox* cacheMenu = nullptr;
    QComboBox* kindMenu = nullptr;
    QProgressBar* busy = nullptr;
    QLineEdit* filter = nullptr;
    QComboBox* modeMenu = nullptr;
    QTreeView* entries = nullptr;
    QListView* paths = nullptr;
    QLabel* status = nullptr;
};

} // namespace tarnivo
