#pragma once

#include "core/OperationQueue.h"
#include "inspector/ui/ViewWindow.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarnivo {

// The Advanced Info window of one file or folder: its type (the MIME type), the names of its extended
// attributes and, on request, the time reading it takes and its seven digests. One window per path,
// compared as written (a link and its target get two); asking again brings it forward. Main thread.
class AdvancedInfoWindow final : public ViewWindow {
  public:
    static AdvancedInfoWindow* show(const std::string& path);
    // The windows open now, oldest first.
    static const std::vector<std::unique_ptr<AdvancedInfoWindow>>& all();
    ~AdvancedInfoWindow() override;

    const std::string& targetPath() const { return target; }
    QPushButton& calculateButton() const { return *calculate; }
    // The digests' fields, MD4 to SHA-512, then the read time's.
    std::vector<QLabel*> digestFields() const { return digests; }
    QLabel& readTimeField() const { return *readTime; }
    QLabel& typeField() const { return *type; }
    QLabel& attributesField() const { return *attributes; }
    bool isCalculating() const;
    // Told once the digests are in, or the read failed.
    std::function<void()> calculationEnded;

  protected:
    void didClose() override;

  private:
    explicit AdvancedInfoWindow(std::string path);
    static std::vector<std::unique_ptr<AdvancedInfoWindow>>& list();
    void calculateHashesAction();
    void calculated(double readSeconds, std::vector<std::string> hex);
    void ended();

    const std::string target;
    QPushButton* calculate = nullptr;
    QProgressBar* spinner = nullptr;
    std::vector<QLabel*> digests;
    QLabel* readTime = nullptr;
    QLabel* type = nullptr;
    QLabel* attributes = nullptr;
    const std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
    OperationQueue queue{1, "AdvancedInfo"};
};

} // namespace tarnivo
