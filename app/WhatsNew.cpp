#include "app/WhatsNew.h"

#include "app/HelpWindow.h"

#include "core/DefaultsStore.h"
#include "core/ui/Images.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnivo {

namespace {

QPixmap tinted(const WhatsNew::Feature& feature, int side)
{
    QPixmap pixmap = Images::loadSymbol(feature.symbol, feature.themeName).pixmap(side, side);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), QColor::fromRgb(feature.color));
    return pixmap;
}

QWidget* featureRow(const WhatsNew::Feature& feature)
{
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
        {"square.stack.3d.up", "drive-multidisk", "Caches",
         "New caching database. Caches are now faster to build and often smaller.", 0xAF52DE},
        {"photo.artframe", "image-x-generic", "Icon view", "Previews for many new file types in the icon view.",
         0x34C759},
        {"gearshift.layout.sixspeed", "preferences-desktop", "Icon view",
         "Improvements to icon view layout and behaviour.", 0x007AFF},
        {"text.page.badge.magnifyingglass", "edit-find", "HTML", "Much faster searching of HTML files.", 0xFF3B30},
        {"gear", "preferences-system", "Settings", "New UI for Settings panels: General, Caching, Sidebar and Columns.",
         0xFF9500},
    };
    return list;
}

bool WhatsNew::showNews(DefaultsStore& defaults)
{
    if (defaults.integer(newsKey) == newsVersion)
        return false;
    defaults.set(newsKey, newsVersion);
    return true;
}

int WhatsNew::wantedHeight(std::size_t featureCount, std::optional<int> visibleScreenHeight)
{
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

WhatsNew::WhatsNew(QWidget& window) : QDialog(&window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle("What's New");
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
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* notes = new QPushButton("Release Notes");
    notes->setObjectName("releaseNotes");
    notes->setFlat(true);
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
