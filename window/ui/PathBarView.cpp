/*
 * Turns an item's path into a run of HTML links, one per folder, and fits the widget's height to
 * it. update() asks PathBar::render for the segments, stores each folder in links_ and writes a
 * link that names it by index, so a click comes back as an index into links_. Icons travel by
 * name: iconResource() registers an image before setHtml(), and loadResource() hands it out when
 * the document asks. The path last drawn stays in lastPath_ and goes into the next render, whose
 * mark showBubble() covers with a fading bubble.
 */
#include "window/ui/PathBarView.h"

#include "core/ui/Images.h"
#include "platform/desktop/ui/Workspace.h"
#include "window/PathBar.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <filesystem>

namespace tarnivo {

namespace {

constexpr int iconSide = 14;

// Every white-space character stays one space: the text collapses runs of them, and a name shows
// as it is spelled, on one line.
QString shownName(const std::string& text)
{
    QString name = QString::fromStdString(text);
    for (QChar& c : name)
        if (c.isSpace())
            c = QChar::Nbsp;
    return name;
}

} // namespace

PathBarBubble::PathBarBubble(QWidget* parent) : QWidget(parent)
{
    setObjectName("pathBarBubble");
    // The bubble lies over a link; letting mouse events through keeps that folder clickable while
    // it is covered.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PathBarBubble::setText(const QString& text)
{
    text_ = text;
    update();
}

void PathBarBubble::setOpacity(double opacity)
{
    opacity_ = opacity;
    update();
}

void PathBarBubble::paintEvent(QPaintEvent*)
{
    if (rect().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const QColor fill = palette().color(QPalette::Highlight);
    // The fill shaded a quarter of the way to black.
    const QColor border = QColor::fromRgbF(fill.redF() * 0.75f, fill.greenF() * 0.75f, fill.blueF() * 0.75f);
    painter.setPen(border);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

PathBarView::PathBarView(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName("pathBar");
    // Without this the browser would try to load a clicked segment: address as a page;
    // anchorClicked is emitted either way.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicks follow links only: the text is never selected, and a right click offers nothing.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Nothing in it answers a key: Tab passes it by.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName("Path");
    setContextMenuPolicy(Qt::NoContextMenu);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(4);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    // As a child of the viewport the bubble shares the coordinates cursorRect() returns, so
    // showBubble() can use them unconverted.
    bubble_ = new PathBarBubble(viewport());
    bubble_->setFont(small);
    bubble_->hide();
    fade = new QVariantAnimation(this);
    fade->setDuration(2000);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, bubble_,
            [this](const QVariant& opacity) { bubble_->setOpacity(opacity.toDouble()); });
    connect(fade, &QVariantAnimation::finished, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        bool isNumber = false;
        // The address segment:2 has the path 2, which leads to links_[2]; a path that is not a
        // number or lies past the end is ignored.
        const auto index = url.path().toULongLong(&isNumber);
        if (url.scheme() == "segment" && isNumber && index < links_.size() && onFolderClicked)
            onFolderClicked(links_[index]);
    });
    fitHeight();
}

QString PathBarView::iconResource(const std::string& folder)
{
    if (auto known = iconCache.find(folder); known != iconCache.end())
        return known->second;
    // A folder that is there shows its own icon; one that is gone near the root was a volume's.
    std::error_code error;
    // Counts the path parts below the root: /media/disk has 2 and gets the drive symbol when it is
    // gone, /media/disk/photos has 3 and gets the folder symbol.
    const auto depth = std::distance(std::filesystem::path(folder).relative_path().begin(),
                                     std::filesystem::path(folder).relative_path().end());
    QIcon icon;
    if (std::filesystem::exists(folder, error)) {
        for (const auto& themed : Workspace::iconNames(folder))
            if (icon = QIcon::fromTheme(QString::fromStdString(themed)); !icon.isNull())
                break;
        if (icon.isNull())
            icon = Images::loadSymbol("folder");
    } else {
        icon = Images::loadSymbol(depth >= 3 ? "folder" : "externaldrive");
    }
    // The cache's size before the insertion numbers the image: icon:0, then icon:1. Entries are
    // not removed, so a name cannot repeat.
    const QString name = QString("icon:%1").arg(iconCache.size());
    images.emplace(name, icon.pixmap(iconSide, iconSide).toImage());
    iconCache.emplace(folder, name);
    return name;
}

const QImage* PathBarView::segmentIcon(std::size_t segment) const
{
    if (segment >= links_.size())
        return nullptr;
    const auto name = iconCache.find(links_[segment]);
    if (name == iconCache.end())
        return nullptr;
    const auto image = images.find(name->second);
    return image == images.end() ? nullptr : &image->second;
}

QVariant PathBarView::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource)
        if (auto image = images.find(name.toString()); image != images.end())
            return image->second;
    return QTextBrowser::loadResource(type, name);
}

void PathBarView::update(const std::optional<std::string>& itemPath, bool inWindowResize)
{
    if (!itemPath) {
        clear();
        return;
    }
    // No rendering means nothing to redraw: text, links and mark stay as they are.
    const auto rendering = PathBar::render(*itemPath, lastPath_, inWindowResize);
    if (!rendering)
        return;
    QString html = "<html><body style=\"white-space: normal\">";
    links_.clear();
    const auto& segments = rendering->segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        links_.push_back(segment.link);
        // By its place: a folder name need not be UTF-8, and the link must lead to the folder itself.
        const QString href = QString("segment:%1").arg(i);
        // The separator sits inside the unbreakable span of the folder after it, so a line can
        // break between folders but not inside a name or just after a separator.
        const QString separator = i == 0 ? QString() : QString("&nbsp;&#8250;&nbsp; ");
        html += QString("<span style=\"white-space: nowrap\">%1<a href=\"%2\" style=\"text-decoration: none; color: "
                        "palette(text)\"><img src=\"%3\" width=\"%4\" height=\"%4\">&nbsp;%5</a></span> ")
                    .arg(separator, href, iconResource(segment.link), QString::number(iconSide),
                         shownName(segment.name).toHtmlEscaped());
    }
    html += "</body></html>";
    setHtml(html);
    marked_ = rendering->marked;
    lastPath_ = rendering->displayPath;
    // The layout must be settled first, since showBubble() places the bubble from the laid-out
    // positions of the text.
    fitHeight();
    if (marked_)
        showBubble(*marked_, shownName(segments[*marked_].name));
}

void PathBarView::showBubble(std::size_t segment, const QString& name)
{
    // The name ends its segment's link, after the icon and a space.
    const QString href = QString("segment:%1").arg(segment);
    // Keeps the end of the link's last fragment, since icon and text are separate fragments. With
    // the icon at position 10, a space at 11 and the 9-letter name Documents from 12, the end is
    // 21 and the name starts at 21 - 9 = 12. If no fragment matches, -1 makes the check below give
    // up.
    int end = -1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().anchorHref() == href)
                end = fragment.fragment().position() + fragment.fragment().length();
    if (end < name.size())
        return;
    QTextCursor cursor(document());
    cursor.setPosition(end - int(name.size()));
    const QRect first = cursorRect(cursor);
    cursor.setPosition(end);
    const QRect last = cursorRect(cursor);
    bubble_->setText(name);
    bubble_->setGeometry(QRect(first.topLeft(), QPoint(last.left(), first.bottom())).adjusted(-2, -3, 2, 3));
    fade->stop();
    bubble_->setOpacity(1.0);
    bubble_->show();
    bubble_->raise();
    fade->start();
}

void PathBarView::clear()
{
    QTextBrowser::clear();
    links_.clear();
    marked_.reset();
    lastPath_.clear();
    fitHeight();
}

void PathBarView::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void PathBarView::fitHeight()
{
    // As many lines as the folders need, one at least.
    document()->setTextWidth(viewport()->width());
    const int line = fontMetrics().height() + 5;
    // The floor keeps the bar one line high when it is empty: a font height of 15 gives 28, while
    // a document 38 high gives 40.
    const int height = std::max(line + 8, int(document()->size().height()) + 2);
    // setFixedHeight() causes another resize, which calls this method again; the comparison ends
    // that loop.
    if (height != this->height())
        setFixedHeight(height);
}

} // namespace tarnivo
