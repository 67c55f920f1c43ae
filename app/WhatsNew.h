#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

namespace tarnivo {

class DefaultsStore;

// What is new in this release, offered once per news version as a sheet on the query window that is
// about to appear. Main thread.
class WhatsNew final : public QDialog {
  public:
    static constexpr std::int64_t newsVersion = 142000;
    static constexpr const char* newsKey = "NewsUpdate";

    struct Feature {
        const char* symbol; // a picture of the program's own, drawn in `color`
        const char* title;
        const char* text;
        std::uint32_t color; // 0xRRGGBB
    };
    static const char* title() { return "What's New in Tarnivo v1.42"; }
    static const std::vector<Feature>& features();

    // True once after the stored news version differs from this one (unset reads as 0), and stores this
    // one; false ever after.
    static bool showNews(DefaultsStore& defaults);
    // The sheet's height: 65 points a feature and 310 more, within the screen's visible height less 120
    // (780 when there is no screen).
    static int wantedHeight(std::size_t featureCount, std::optional<int> visibleScreenHeight);

    // Opens the sheet on `window` when showNews says so; the sheet deletes itself when dismissed.
    static WhatsNew* offer(QWidget& window, DefaultsStore& defaults);

  protected:
    // Text typed at the sheet goes to the window's focused field: the sheet has no field of its own, and
    // a user who starts typing a query on a first launch loses nothing.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    explicit WhatsNew(QWidget& window);
    // On the window's top edge, centred, as the window moves; within the screen.
    void place();
};

} // namespace tarnivo
