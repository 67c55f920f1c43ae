#pragma once

#include <QMenu>

#include <memory>

namespace tarnivo {

class QueryWindowContentController;
class Scripter;

// The query window's Scripts menu: "Open Scripts Folder" and one item per user script (not the remote
// ones), rebuilt each time it opens; a script runs on the relevant rows, which are refreshed once it ends.
class ScriptsMenu final : public QMenu {
  public:
    ScriptsMenu(std::shared_ptr<Scripter> scripter, std::weak_ptr<QueryWindowContentController> controller,
                QWidget* parent);

  private:
    void rebuild();

    std::shared_ptr<Scripter> scripter;
    std::weak_ptr<QueryWindowContentController> controller;
};

} // namespace tarnivo
