#include "app/QueryWindows.h"

#include <cmath>

#include <QLineEdit>

#include "platform/bookmarks/Security.h"
#include "platform/tags/FileTags.h"
#include "platform/tags/LabelTagManager.h"
#include "shell/ui/EntryPoints.h"
#include "sidebar/GroupStore.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {
namespace {

// The shell over real (offscreen) query windows.
class QueryWindowsTest : public test::WidgetsTest {
  protected:
    QueryWindowsTest() { environment->defaults = &store; }
    ~QueryWindowsTest() override
    {
        for (auto* window : QueryWindowController::allQueryWindows())
            window->close();
        runUntil([] { return QueryWindowController::allQueryWindows().empty(); });
        // The closed windows go now, and with them their observers of this test's store.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EntryPoints::shared() = EntryPoints();
    }
    void advance(double seconds)
    {
        for (auto steps = std::llround(seconds / 0.01); steps > 0; --steps) {
            runLoop.clock->advance(0.01);
            runLoop.loop->runUntilIdle();
        }
    }

    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    test::ScopedRunLoop runLoop;
    TNScriptRunner scriptRunner{{}};
    GroupStore groups{store};
    Security security{store};
    LabelTagManager tags{store, tagNames};
    const std::shared_ptr<QueryWindowController::Environment> environment = [this] {
        auto made = std::make_shared<QueryWindowController::Environment>();
        made->location.groups = &groups;
        made->location.security = &security;
        made->content.inspector.tags = &tags;
        return made;
    }();
};

TEST_F(QueryWindowsTest, TheFirstActivationOpensAWindowAndTheCompanionsRequestSelectsItsSearchField)
{
    AppDelegate delegate(
        {.windows = QueryWindows::access(environment), .clock = runLoop.clock, .defaults = &store},
        scriptRunner);
    delegate.activate(false);
    advance(0.01);
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u) << "the first activation opens one";
    auto* window = QueryWindowController::allQueryWindows().front();

    // The companion's request: the activation that follows selects the window's search field.
    auto* elsewhere = new QLineEdit(window);
    elsewhere->show();
    elsewhere->setFocus();
    ASSERT_EQ(window->focusWidget(), elsewhere);
    EntryPoints::shared().ensureQueryWindowIsOpen();
    delegate.activate(false);
    advance(0.01);
    QWidget& field = window->windowContent().queryTextFieldsVC();
    EXPECT_TRUE(field.isAncestorOf(window->focusWidget()));
}

} // namespace
} // namespace tarnivo
