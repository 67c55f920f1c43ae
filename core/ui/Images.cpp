/*
 * Turns symbol names into icons, and fits or cuts images for the views. A name is looked up in one
 * constant table, whose row gives an icon-theme name and the name of a bundled SVG; the theme is
 * asked first and the bundled picture is its fallback. A name not in the table ends at the
 * icon-view picture, after the second name where the caller gives one, and an empty image passed
 * for resizing or clipping ends there too. Bundled pictures all come through bundledImage(), which
 * registers the resources before it tests a path, so callers need no set-up call.
 */
#include "core/ui/Images.h"

#include <QFile>
#include <QPainter>

#include <cmath>

#include <algorithm>
#include <array>

// The pictures live in a static library: the linker keeps them only when something names them.
static void initSymbolResources()
{
    // The static's initializer runs once, even when several threads arrive together; later calls
    // only pass the check.
    static const bool once = [] {
        // Q_INIT_RESOURCE declares a global function, so it must be used outside any namespace.
        // That is why this helper stands above the namespace.
        Q_INIT_RESOURCE(symbols);
        return true;
    }();
    (void)once;
}

namespace tarnivo::Images {

namespace {

// The size is part of the type: a row more fails to compile until it is raised, and a row less
// leaves an empty entry that matches the empty symbol. Bundled names may differ from symbols
// ("star.fill" uses "stars") and may be shared, as "calendar" is by two rows.
constexpr std::array<SymbolEntry, 41> table{{
    {"link", "emblem-symbolic-link", "link"},
    {"tablecells", "x-office-spreadsheet", "tablecells"},
    {"chevron.down", "go-down", "chevron.down"},
    {"chevron.up", "go-up", "chevron.up"},
    {"chevron.up.chevron.down", "", "chevron.up.chevron.down"},
    {"magnifyingglass", "edit-find", "magnifyingglass"},
    {"folder", "folder", "folder"},
    {"externaldrive", "drive-harddisk", "externaldrive"},
    {"square.grid.2x2", "", "iconview"},
    {"star.fill", "", "stars"},
    {"exclamationmark.triangle.fill", "dialog-warning", "exclamationmark.triangle.fill"},
    {"xmark.circle.fill", "edit-clear", "xmark.circle.fill"},
    {"photo.artframe", "image-x-generic", "photo.artframe"},
    {"eye", "view-preview", "eye"},
    {"list.bullet.rectangle", "view-list-details", "list.bullet.rectangle"},
    {"ellipsis.circle", "application-menu", "ellipsis.circle"},
    {"applescript.fill", "text-x-script", "applescript.fill"},
    {"square.and.arrow.up", "document-share", "square.and.arrow.up"},
    {"sidebar.trailing", "sidebar-show-right", "sidebar.trailing"},
    {"plus.magnifyingglass", "zoom-in", "plus.magnifyingglass"},
    {"heart", "emblem-favorite", "heart"},
    {"clock", "document-open-recent", "clock"},
    {"calendar", "x-office-calendar", "calendar"},
    {"calendar.day.timeline.left", "x-office-calendar", "calendar"},
    {"doc", "text-x-generic", "doc"},
    {"doc.on.doc", "edit-copy", "doc.on.doc"},
    {"number", "", "number"},
    {"rectangle.3.group", "", "rectangle.3.group"},
    {"trash", "user-trash", "trash"},
    {"plus", "list-add", "plus"},
    {"x.circle", "window-close", "x.circle"},
    {"minus", "list-remove", "minus"},
    // Red, as the remove button of a query editor row shows it.
    {"minus.circle", "", "minus.circle"},
    {"questionmark.circle", "help-contents", "questionmark.circle"},
    {"arrow.clockwise", "view-refresh", "arrow.clockwise"},
    // The Settings window's panes.
    {"switch.2", "", "switch.2"},
    {"doc.text.magnifyingglass", "", "text.page.badge.magnifyingglass"},
    {"sidebar.squares.left", "", "sidebar.squares.left"},
    {"rectangle.split.3x1", "", "rectangle.split.3x1"},
    {"nosign", "", "nosign"},
    {"wrench.and.screwdriver", "", "wrench.and.screwdriver"},
}};

QString qs(std::string_view text)
{
    // A string_view need not end in a zero byte, so the length goes along.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QIcon iconView()
{
    return bundledImage("iconview");
}

// No value means the symbol is not in the table; a known symbol whose picture is missing gives a
// null icon instead. The callers fall back only in the first case.
std::optional<QIcon> symbolIcon(std::string_view symbol)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const SymbolEntry& e) { return e.symbol == symbol; });
    if (it == table.end())
        return std::nullopt;
    // Needed on both ways out: "number" has no theme name and gets this picture directly, while
    // "trash" gets the theme's "user-trash" and this one only when the theme lacks it.
    const QIcon bundled = bundledImage(it->bundledName);
    if (it->themeName.empty())
        return bundled;
    return QIcon::fromTheme(qs(it->themeName), bundled);
}

} // namespace

std::span<const SymbolEntry> symbolTable()
{
    return table;
}

QIcon bundledImage(std::string_view name)
{
    initSymbolResources();
    const QString path = ":/symbols/" + qs(name) + ".svg";
    // An icon built from a missing path would not be null, and loadSymbol() relies on isNull() to
    // go on to its next choice.
    if (!QFile::exists(path))
        return {};
    return QIcon(path);
}

QIcon loadSymbol(std::string_view symbol)
{
    return symbolIcon(symbol).value_or(iconView());
}

QIcon loadSymbol(std::string_view symbol, std::string_view orNamed)
{
    if (auto icon = symbolIcon(symbol))
        return *icon;
    // For the second name the order is reversed: the shipped picture wins over the theme's.
    if (QIcon named = bundledImage(orNamed); !named.isNull())
        return named;
    if (QIcon themed = QIcon::fromTheme(qs(orNamed)); !themed.isNull())
        return themed;
    return iconView();
}

QImage resize(const QImage& image, QSizeF target, bool flipped, bool forceSize)
{
    double w = image.width(), h = image.height();
    // Also keeps the ratios below from dividing by zero.
    if (w <= 0 || h <= 0)
        return iconView().pixmap(target.toSize()).toImage();
    if (forceSize) {
        w = target.width();
        h = target.height();
    } else {
        // Each step cuts one side to the target and takes the matching share off the other. With
        // 300x400 into 200x100, the width step gives 200x266.7, then the height step takes 166.7 *
        // 0.75 = 125 off the width: 75x100, still 3:4. The sizes stay fractional until the end, so
        // the second step works on an exact ratio.
        if (target.width() < w) {
            h -= (w - target.width()) / (w / h);
            w = target.width();
        }
        if (target.height() < h) {
            w -= (h - target.height()) * (w / h);
            h = target.height();
        }
    }
    QImage result(QSize(int(std::lround(w)), int(std::lround(h))), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode copies the pixels with their alpha instead of blending them over the fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (flipped) {
        // Together these map y to height - y, so the top row lands at the bottom. Scaling first
        // would move the picture out of the image.
        painter.translate(0, result.height());
        painter.scale(1, -1);
    }
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(result.size())), image);
    return result;
}

QImage clip(const QImage& image, double fraction)
{
    if (image.width() <= 0 || image.height() <= 0)
        return iconView().pixmap(16, 16).toImage();
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The result keeps the full size, so it lines up with the original: 0.25 of a 200-pixel width
    // fills the first 50 columns. Fractions outside 0 to 1 count as the nearer end.
    painter.setClipRect(QRectF(0, 0, std::clamp(fraction, 0.0, 1.0) * image.width(), image.height()));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), image);
    return result;
}

} // namespace tarnivo::Images
