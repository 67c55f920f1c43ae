#pragma once

#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "results/ui/ResultsOutlineViewVC.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <fstream>

namespace tarnivo::test {

// A shown results list over a model of its own, with registered defaults in memory.
struct ListFixture : WidgetsTest {
    ListFixture()
    {
        MainQueue::bind(std::make_shared<QtMainQueue>());
        Preferences::startup(std::nullopt, *defaults);
        window.resize(900, 400);
        list = std::make_unique<ResultsOutlineViewVC>(&window, *defaults);
        list->resultsOutlineView()->setGeometry(0, 0, 900, 400);
        list->setModel(model);
        window.show();
    }
    ~ListFixture() override
    {
        list.reset();
        model->stop();
        // Work the model posted holds it and reads the defaults: it runs out before they go, not in the
        // next test's loop.
        std::weak_ptr<UINodeModel> gone = model;
        model.reset();
        runUntil([&] { return gone.expired(); });
        MainQueue::unbind();
    }

    // A file of that name in the test's folder, as a row.
    UINode::Ptr file(const std::string& name, std::uint64_t size = 0)
    {
        std::ofstream(folder.path / name) << std::string(std::size_t(std::min<std::uint64_t>(size, 64)), 'x');
        auto r = result((folder.path / name).string(), false, size);
        return row(r);
    }
    // The rows, sorted by name, as the model shows them.
    void show(std::vector<UINode::Ptr> nodes)
    {
        bool shown = false;
        model->showResults(std::move(nodes), [&] { shown = true; });
        runUntil([&] { return shown; });
    }
    ResultsOutlineView& view() { return *list->resultsOutlineView(); }
    void select(const std::vector<int>& rows)
    {
        QItemSelection selection;
        for (int r : rows)
            selection.select(list->itemModel().index(r, 0), list->itemModel().index(r, int(Column::rank)));
        view().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    std::vector<std::string> selectedNames() { return names(list->allSelectedNodes()); }

    TempFolder folder;
    std::unique_ptr<DefaultsStore> defaults = memoryDefaults();
    std::shared_ptr<UINodeModel> model = UINodeModel::create({defaults.get(), [] { return false; }});
    QWidget window;
    std::unique_ptr<ResultsOutlineViewVC> list;
};

} // namespace tarnivo::test
