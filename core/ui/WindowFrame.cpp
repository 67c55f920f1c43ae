/*
 * Stores window geometry as the bytes Qt makes of it, and keeps windows reachable on the screens
 * present. bringForward() relies on keepOnScreen(), which leaves a window alone when one screen
 * holds it whole and otherwise hands it to centre(). No state is kept here between calls.
 */
#include "core/ui/WindowFrame.h"

#include "core/DefaultsStore.h"

#include <QAction>
#include <QByteArray>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QWidget>

namespace tarnivo::WindowFrame {

void restore(QWidget& window, const DefaultsStore& store, const std::string& key)
{
    if (auto frame = store.data(key))
        window.restoreGeometry(
            QByteArray(reinterpret_cast<const char*>(frame->data()), static_cast<qsizetype>(frame->size())));
}

void save(const QWidget& window, DefaultsStore& store, const std::string& key)
{
    const QByteArray frame = window.saveGeometry();
    store.setData(key, DefaultsData(frame.begin(), frame.end()));
}

void centre(QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The difference of the two sizes is the title bar and borders. With an area of 1280x720 and
    // decorations of 10x40, the window itself gets at most 1270x680.
    window.resize(window.size().boundedTo(area.size() - (frame.size() - window.size())));
    // Measured again, since the resize may have changed it.
    const QSize outer = window.frameGeometry().size();
    window.move(area.topLeft() +
                QPoint((area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2));
}

void keepOnScreen(QWidget& window)
{
    const QRect frame = window.frameGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(frame))
            return;
    centre(window);
}

void bringForward(QWidget& window)
{
    // Showing a minimized window leaves it minimized: a window manager without a task bar would keep it
    // out of reach.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    // Comes after show(), as the frame of a window not yet shown may lack its decorations.
    keepOnScreen(window);
    window.raise();
    window.activateWindow();
}

void closesWithCloseKey(QWidget& window)
{
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!keys.contains(key))
            keys << key;
    // The window owns the action, and must also have it added, or its shortcuts would not work.
    auto* close = new QAction(&window);
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
    window.addAction(close);
}

} // namespace tarnivo::WindowFrame
