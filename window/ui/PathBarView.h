#pragma once

#include <QImage>
#include <QTextBrowser>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QVariantAnimation;

namespace tarnivo {

// The name of the folder the path bar marks, in a rounded bubble over it.
class PathBarBubble final : public QWidget {
  public:
    explicit PathBarBubble(QWidget* parent);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    double opacity_ = 0.0;
};

// The path bar under the results: the folders that hold the shown item, each behind its icon and a
// link to it, wrapping onto more lines when they do not fit; the first folder new since the last
// path shown is marked, and a bubble with its name shows over it and fades out. Main thread.
class PathBarView final : public QTextBrowser {
  public:
    explicit PathBarView(QWidget* parent = nullptr);

    // Shows where the item lies; none clears the bar. A frame change draws the same path again.
    void update(const std::optional<std::string>& itemPath, bool inWindowResize);
    void clear();
    const std::string& lastPath() const { return lastPath_; }
    // The folders in the order shown, and the marked one (tests and the window's script).
    const std::vector<std::string>& links() const { return links_; }
    std::optional<std::size_t> marked() const { return marked_; }
    // The icon drawn before a folder's name; none past the last.
    const QImage* segmentIcon(std::size_t segment) const;
    // Stays visible at no opacity once faded; the next mark shows it again.
    const PathBarBubble& bubble() const { return *bubble_; }
    QVariantAnimation& bubbleFade() const { return *fade; }

    // A folder's link was clicked.
    std::function<void(const std::string& folder)> onFolderClicked;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    QVariant loadResource(int type, const QUrl& name) override;

  private:
    QString iconResource(const std::string& folder);
    void fitHeight();
    void showBubble(std::size_t segment, const QString& name);

    // Each folder's icon is made once, kept under a name of its own.
    std::map<std::string, QString> iconCache;
    std::map<QString, QImage> images;
    std::string lastPath_;
    std::vector<std::string> links_;
    std::optional<std::size_t> marked_;
    PathBarBubble* bubble_ = nullptr;
    QVariantAnimation* fade = nullptr;
};

} // namespace tarnivo
