/*
 * Runs a single preview window over the rows selected in a results view. reload() fetches the
 * selection and settles which row is current, and showSelected() asks for that row once the
 * selection rests. resolve() then turns the row into a path on a worker queue and posts it to the
 * main queue to be shown. A shared generation counter ties these steps together: an answer whose
 * number is no longer the latest is dropped.
 */
#include "inspector/ui/PreviewPanel.h"

#include "core/MainQueue.h"
#include "core/ui/WindowFrame.h"
#include "inspector/ui/FilePreviewView.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnivo {

namespace {

// The QPointer turns null by itself when the panel is destroyed, which WA_DeleteOnClose brings
// about on closing, so nothing has to reset it.
QPointer<PreviewPanel>& current()
{
    static QPointer<PreviewPanel> panel;
    return panel;
}

} // namespace

PreviewPanel* PreviewPanel::shown()
{
    return current();
}

void PreviewPanel::toggle(Source source)
{
    if (auto* panel = current().data()) {
        panel->close();
        return;
    }
    auto* panel = new PreviewPanel(std::move(source));
    current() = panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void PreviewPanel::reloadIfVisible(const QWidget* window)
{
    // A change in another window's results leaves the panel alone.
    if (auto* panel = current().data(); panel && panel->source.window == window)
        panel->reload();
}

PreviewPanel::PreviewPanel(Source source) : source(std::move(source))
{
    setObjectName("previewPanel");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Preview");
    WindowFrame::closesWithCloseKey(*this);
    resize(640, 520);
    auto* column = new QVBoxLayout(this);
    preview_ = new FilePreviewView(this);
    column->addWidget(preview_, 1);
    auto* stepper = new QHBoxLayout;
    previous = new QToolButton(this);
    previous->setObjectName("previewPrevious");
    previous->setArrowType(Qt::LeftArrow);
    previous->setToolTip("Previous Item");
    previous->setAccessibleName("Previous Item");
    next = new QToolButton(this);
    next->setObjectName("previewNext");
    next->setArrowType(Qt::RightArrow);
    next->setToolTip("Next Item");
    next->setAccessibleName("Next Item");
    counter = new QLabel(this);
    counter->setAlignment(Qt::AlignCenter);
    stepper->addStretch(1);
    stepper->addWidget(previous);
    stepper->addWidget(counter);
    stepper->addWidget(next);
    stepper->addStretch(1);
    column->addLayout(stepper);
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    // The keys are the panel's, even after a click into the text it shows.
    for (auto* child : findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    reload();
}

const std::optional<std::string>& PreviewPanel::shownPath() const
{
    return preview_->path();
}

void PreviewPanel::reload()
{
    if (!source.window) {
        close();
        return;
    }
    // Remembered before the rows are replaced, as an index means nothing in a new selection. If B
    // of A, B, C is shown and the new selection is D, B, the index stays 1; with D, E it falls
    // back to 0.
    const UINode::Ptr wasShown = shownIndex < rows.size() ? rows[shownIndex] : nullptr;
    rows = source.selectedRows ? source.selectedRows() : std::vector<UINode::Ptr>{};
    // A row still selected stays in view; otherwise the first of the new selection.
    const auto kept = std::ranges::find(rows, wasShown);
    shownIndex = wasShown && kept != rows.end() ? std::size_t(kept - rows.begin()) : 0;
    showSelected();
}

void PreviewPanel::step(int by)
{
    // Reckoned with a sign: one step back from row 0 gives -1 and is refused, where an unsigned
    // index would wrap to a huge one.
    const auto to = std::int64_t(shownIndex) + by;
    if (to < 0 || to >= std::int64_t(rows.size()))
        return;
    shownIndex = std::size_t(to);
    showSelected();
}

void PreviewPanel::showSelected()
{
    const bool several = rows.size() > 1;
    counter->setText(several ? QString("%1 of %2").arg(shownIndex + 1).arg(rows.size()) : QString());
    previous->setVisible(several);
    next->setVisible(several);
    previous->setEnabled(shownIndex > 0);
    // Written as a sum because rows.size() - 1 would wrap for an empty selection and leave the
    // button enabled.
    next->setEnabled(shownIndex + 1 < rows.size());
    if (rows.empty()) {
        // Outdates an answer still under way, which would otherwise fill the emptied panel.
        ++*generation;
        rest.reset();
        setWindowTitle("Preview");
        preview_->show(std::nullopt);
        return;
    }
    // Held keys pass many rows: only the one the selection rests on is taken out and read.
    const auto& row = rows[shownIndex];
    rest.ask(row->fileURL, [this, row](const std::string&) { resolve(row); });
}

void PreviewPanel::resolve(const UINode::Ptr& row)
{
    const auto mine = ++*generation;
    // An archive member is taken out first: off the main thread.
    resolving.cancelAllOperations();
    // The worker holds the row itself, so a new selection can't take it away. The counter is held
    // weakly: the posted part tests it on the main thread before touching the panel, which may be
    // gone by then.
    resolving.addOperation([this, row, mine, weak = std::weak_ptr(generation)] {
        auto path = row->resolvedPreviewURL().value_or(row->fileURL);
        MainQueue::post([this, mine, weak, path = std::move(path)] {
            const auto alive = weak.lock();
            if (!alive || *alive != mine)
                return;
            setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName());
            preview_->show(path);
        });
    });
}

void PreviewPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Every other key is the results view's, as if typed there: arrows move its selection, letters
    // find a row by its name.
    if (source.window && source.forwardKey) {
        source.forwardKey(*event);
        // The key may have moved the selection, so it is fetched again at once.
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarnivo
