/*
 * Shows a sheet of news over a query window and remembers in the defaults that it was offered. The
 * offer checks and stores the version, then makes the sheet and queues its opening; the
 * constructor builds the whole content from the static feature list. While visible, the sheet
 * watches its parent's events to stay attached and passes typed text on to it, so it depends on
 * having a parent.
 */
#include "app/WhatsNew.h"

#include "app/HelpWindow.h"

#include "core/DefaultsStore.h"
#include "core/ui/Images.h"
#include "core/ui/WindowFrame.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnivo {

namespace {

// SourceIn keeps the drawing's alpha and replaces its colour, so only the shape of the symbol
// counts. The feature's colour carries no alpha, and fromRgb makes it opaque.
QPixmap tinted(const WhatsNew::Feature& feature, int side)
{
    // The program's own single-colour drawing: a theme's coloured icon would tint into a blot.
    QIcon icon = Images::bundledImage(feature.symbol);
    if (icon.isNull())
        icon = Images::loadSymbol(feature.symbol);
    QPixmap pixmap = icon.pixmap(side, side);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), QColor::fromRgb(feature.color));
    return pixmap;
}

QWidget* featureRow(const WhatsNew::Feature& feature)
{
    // Made without a parent: the layout it is added to hands it to the content widget, which then
    // owns it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(15);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* image = new QLabel;
    image->setFixedSize(40, 40);
    image->setPixmap(tinted(feature, 40));
    layout->addWidget(image, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(feature.title);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    auto* text = new QLabel(feature.text);
    text->setWordWrap(true);
    text->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title);
    texts->addWidget(text);
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

const std::vector<WhatsNew::Feature>& WhatsNew::features()
{
    static const std::vector<Feature> list{
        {"square.stack.3d.up", "Caches",
         "New caching database. Caches are now faster to build and often smaller.", 0xAF52DE},
        {"photo.artframe", "Icon view", "Previews for many new file types in the icon view.", 0x34C759},
        {"gearshift.layout.sixspeed", "Icon view", "Improvements to icon view layout and behaviour.",
         0x007AFF},
        {"text.page.badge.magnifyingglass", "HTML", "Much faster searching of HTML files.", 0xFF3B30},
        {"gear", "Settings", "New UI for Settings panels: General, Caching, Sidebar and Columns.", 0xFF9500},
    };
    return list;
}

bool WhatsNew::showNews(DefaultsStore& defaults)
{
    // Any difference counts, an older or a newer number alike. Storing before the sheet exists
    // means that a second window opened right after gets none.
    if (defaults.integer(newsKey) == newsVersion)
        return false;
    defaults.set(newsKey, newsVersion);
    return true;
}

int WhatsNew::wantedHeight(std::size_t featureCount, std::optional<int> visibleScreenHeight)
{
    // Five features want 5 * 65 + 310 = 635. A screen with 1040 available leaves 920, so 635
    // stands; one with 700 leaves 580, and the rest is reached by scrolling.
    const int wanted = static_cast<int>(featureCount) * 65 + 310;
    return std::min(wanted, visibleScreenHeight ? *visibleScreenHeight - 120 : 780);
}

WhatsNew* WhatsNew::offer(QWidget& window, DefaultsStore& defaults)
{
    if (!showNews(defaults))
        return nullptr;
    auto* sheet = new WhatsNew(window);
    // The window asks while it is being shown: the sheet comes once it is on screen.
    QMetaObject::invokeMethod(sheet, &QDialog::open, Qt::QueuedConnection);
    return sheet;
}

void WhatsNew::keyPressEvent(QKeyEvent* event)
{
    // A window remembers its focus widget while another window is active, so the field is found
    // although the sheet has the keyboard.
    QWidget* field = parentWidget()->focusWidget();
    // Shift is not excluded, so capitals pass. Return and Escape carry control characters, which
    // are not printable, and stay with the dialog to accept or dismiss it.
    const bool typed = !event->text().isEmpty() && event->text().front().isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!field || !typed) {
        QDialog::keyPressEvent(event);
        return;
    }
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   ushort(event->count()));
    QCoreApplication::sendEvent(field, &copy);
}

bool WhatsNew::eventFilter(QObject* watched, QEvent* event)
{
    // Moves before the sheet is visible need no answer, since showing it places it anyway. The
    // event is only observed and still goes on to the window.
    if (watched == parentWidget() && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QDialog::eventFilter(watched, event);
}

void WhatsNew::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    place();
}

void WhatsNew::place()
{
    const QRect window = parentWidget()->geometry();
    // A window at x 100 and 1000 wide has its centre at 599; a sheet whose frame is 640 wide then
    // starts at 279.
    move(window.center().x() - frameGeometry().width() / 2, window.top());
    WindowFrame::keepOnScreen(*this);
}

WhatsNew::WhatsNew(QWidget& window) : QDialog(&window)
{
    // Dismissing deletes the sheet, so a pointer from offer must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window is still being placed when it asks: the sheet follows it.
    window.installEventFilter(this);
    setWindowModality(Qt::WindowModal);
    setWindowTitle("What's New");
    WindowFrame::closesWithCloseKey(*this);
    std::optional<int> screenHeight;
    if (const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen())
        screenHeight = screen->availableGeometry().height();
    setFixedSize(640, wantedHeight(features().size(), screenHeight));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(40);
    column->setContentsMargins(55, 55, 55, 55);
    auto* heading = new QLabel(title());
    QFont large = heading->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    large.setBold(true);
    heading->setFont(large);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* list = new QVBoxLayout;
    list->setSpacing(25);
    list->setContentsMargins(25, 25, 25, 25);
    for (const auto& feature : features())
        list->addWidget(featureRow(feature));
    column->addLayout(list);
    column->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    // Lets the content follow the viewport's width, so the labels wrap; sideways scrolling is off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* notes = new QPushButton("Release Notes");
    notes->setObjectName("releaseNotes");
    notes->setFlat(true);
    // Otherwise Return would press this button, instead of OK, whenever it has the focus.
    notes->setAutoDefault(false);
    QPalette link = notes->palette();
    link.setColor(QPalette::ButtonText, QColor(0x0a, 0x60, 0xff));
    notes->setPalette(link);
    notes->setCursor(Qt::PointingHandCursor);
    // The sheet stays up.
    connect(notes, &QPushButton::clicked, this, [] { HelpWindow::show(HelpWindow::releaseNotesFile); });
    auto* ok = new QPushButton("OK");
    ok->setMinimumWidth(100);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 40);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    layout->addWidget(notes, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

} // namespace tarnivo
