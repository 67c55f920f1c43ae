#pragma once

#include <QIcon>
#include <QImage>
#include <QSizeF>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnivo::Images {

// Where a symbol name is looked for: the desktop's icon theme first, then the picture we ship.
struct SymbolEntry {
    std::string_view symbol;        // the name callers use ("link", "chevron.down")
    std::string_view themeName;     // the icon-theme name; empty when the theme has no equivalent
    std::string_view bundledName;   // the shipped picture (":/symbols/<name>.svg")
};
// Every symbol the views use.
std::span<const SymbolEntry> symbolTable();

// The symbol image; an unknown symbol gives the icon-view image, which always exists.
QIcon loadSymbol(std::string_view symbol);
// The symbol image, else the image of a shipped or theme name, else the icon-view image.
QIcon loadSymbol(std::string_view symbol, std::string_view orNamed);
// A shipped picture by name ("stars"); null when none is shipped under it.
QIcon bundledImage(std::string_view name);

// The image made to fit `target`, keeping its proportions and never enlarging unless `forceSize`;
// `flipped` draws it upside down. An empty image gives the icon-view image at the target size.
QImage resize(const QImage& image, QSizeF target, bool flipped, bool forceSize);
// The left `fraction` of the image, the rest transparent; an empty image gives the icon-view image.
QImage clip(const QImage& image, double fraction);

} // namespace tarnivo::Images
