#include "window/ui/PathBarView.h"

#include "core/ui/Images.h"
#include "window/PathBar.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QTextDocument>
#include <QUrl>

#include <filesystem>

namespace tarnivo {

namespace {

constexpr int iconSide = 14;

QString escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

} // namespace

PathBarView::PathBarView(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName("pathBar");
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicks follow links only: the text is never selected.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(4);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        bool isNumber = false;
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
    // A folder that is gone near the root was a volume's.
    std::error_code error;
    const auto depth = std::distance(std::filesystem::path(folder).relative_path().begin(),
                                     std::filesystem::path(folder).relative_path().end());
    const QIcon icon = std::filesystem::exists(folder, error) || depth >= 3 ? Images::loadSymbol("folder")
                                                                            : Images::loadSymbol("externaldrive");
    const QString name = QString("icon:%1").arg(iconCache.size());
    images.emplace(name, icon.pixmap(iconSide, iconSide).toImage());
    iconCache.emplace(folder, name);
    return name;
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
        const QString separator = i == 0 ? QString() : QString("&nbsp;&#8250;&nbsp; ");
        const bool mark = rendering->marked == i;
        html += QString("<span style=\"white-space: nowrap\">%1<a href=\"%2\" style=\"text-decoration: none; color: "
                        "palette(text)\"><img src=\"%3\" width=\"%4\" height=\"%4\">&nbsp;%5</a></span> ")
                    .arg(separator, href, iconResource(segment.link),
                         QString::number(iconSide),
                         mark ? "<span style=\"background-color: palette(highlight); color: "
                                "palette(highlighted-text)\">" + escaped(segment.name) + "</span>"
                              : escaped(segment.name));
    }
    html += "</body></html>";
    setHtml(html);
    marked_ = rendering->marked;
    lastPath_ = rendering->displayPath;
    fitHeight();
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
    const int height = std::max(line + 8, int(document()->size().height()) + 2);
    if (height != this->height())
        setFixedHeight(height);
}

} // namespace tarnivo
