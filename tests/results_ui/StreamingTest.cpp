#include "tests/results_ui/ListTestSupport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace tarnivo {
namespace {

struct StreamingTest : test::ListFixture {};

// While 150,000 results stream into the list, a key typed into a field beside it is echoed before the
// stream ends. A timer on the main thread notes the longest gap between its ticks (the longest task),
// which the test reports; how long is the benchmark's business.
TEST_F(StreamingTest, TheFieldEchoesAKeyWhileResultsStream)
{
    constexpr std::size_t total = 150'000, batch = 1'000;
    QLineEdit field(&window);
    field.setGeometry(0, 0, 300, 24);
    field.show();
    std::size_t shownWhenEchoed = 0;
    QObject::connect(&field, &QLineEdit::textChanged, [&] { shownWhenEchoed = model->displayItems().size(); });

    using Steady = std::chrono::steady_clock;
    Steady::duration longest{};
    auto lastTick = Steady::now();
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const auto now = Steady::now();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });

    // The next batch goes in once the last one is shown, as a search hands over at the list's pace.
    std::size_t fed = 0;
    bool typed = false;
    QTimer feeding;
    QObject::connect(&feeding, &QTimer::timeout, [&] {
        if (fed == total || model->displayItems().size() < fed)
            return;
        if (fed > 0 && !typed) {
            typed = true;
            QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q"));
        }
        std::vector<UINode::Ptr> rows;
        rows.reserve(batch);
        for (std::size_t i = fed; i < fed + batch; ++i) {
            SearchResult r;
            r.path = "/home/user/area" + std::to_string(i % 37) + "/Report " + std::to_string((i * 7919) % total);
            rows.push_back(std::make_shared<UINode>(r, EnvironmentWindow{}));
        }
        fed += batch;
        model->addMoreNodes(std::move(rows));
    });
    lastTick = Steady::now();
    ticks.start(1);
    feeding.start(0);
    runUntil([&] { return list->itemModel().rowCount() == int(total); }, std::chrono::minutes(2));
    feeding.stop();
    ticks.stop();

    EXPECT_EQ(field.text(), "q");
    EXPECT_GT(shownWhenEchoed, 0u);
    EXPECT_LT(shownWhenEchoed, total);
    const double longestMs = std::chrono::duration<double, std::milli>(longest).count();
    RecordProperty("longest_main_thread_task_ms", std::to_string(longestMs));
    std::printf("longest main-thread task while 150,000 results streamed in: %.1f ms\n", longestMs);
}

} // namespace
} // namespace tarnivo
