#pragma once

#include "core/ChangeObservers.h"

#include <QMenu>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

class DefaultsStore;
class Scripter;

// A window's Scripts menu: "Open Scripts Folder", "Show Sample Scripts…" and one item per user script
// (not the remote ones), enabled while the window has rows to act on. Opening it lists the folder again,
// and the items follow every new listing, even while it is open; a script runs on the window's rows,
// which are refreshed once it ends.
class ScriptsMenu final : public QMenu {
  public:
    struct Window {
        // The files of the rows acted on, in order.
        std::function<std::vector<std::string>()> files;
        // What the script changed of the rows (names, tags, sizes) shows.
        std::function<void()> refreshSelection;
    };
    // "sampleScriptsFolder": the folder "Show Sample Scripts…" opens; the samples shipped with the
    // program unless set.
    static constexpr const char* sampleScriptsKey = "sampleScriptsFolder";

    ScriptsMenu(std::shared_ptr<Scripter> scripter, Window window, DefaultsStore& defaults, QWidget* parent);
    ~ScriptsMenu() override;

    // The samples beside the program: ../share/tarnivo/Sample Scripts, installed or in the build.
    static std::filesystem::path shippedSamplesFolder();

  private:
    void rebuild();

    std::shared_ptr<Scripter> scripter;
    Window window;
    DefaultsStore& defaults;
    ChangeObservers::ID observer = 0;
};

} // namespace tarnivo
