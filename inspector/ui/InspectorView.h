#pragma once

#include "inspector/InspectorViewModel.h"
#include "inspector/RestingRequest.h"
#include "inspector/ui/FilePreviewView.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tarnivo {

class FilePeekView;

// A query window's inspector column over its model: nothing, the count and total size of several
// items, one file or folder (a preview or a hex peek, name, dates, tags, digests on request) or one
// item found inside a file. The preview loads once the selection has rested on an item for
// `previewDelay`. Main thread.
class InspectorView final : public QWidget {
  public:
    static constexpr double previewDelay = RestingRequest::selectionRest;
    // Reveals a found item's container in the file manager; tests record it.
    using Reveal = std::function<void(const std::string& path)>;

    InspectorView(std::shared_ptr<InspectorViewModel> model, QWidget* parent = nullptr,
                  FilePreviewView::Thumbnails thumbnails = nullptr, Reveal reveal = nullptr);
    ~InspectorView() override;

    // The view's state of a single item, kept from one single item to the next.
    bool showsMore() const { return showMore; }
    bool showsPeek() const { return showPeek; }
    const std::optional<std::string>& previewURL() const { return previewURL_; }
    FilePreviewView& preview() const { return *preview_; }
    FilePeekView& peek() const { return *peek_; }

  private:
    void modelChanged();
    void showSingle(const InspectorViewModel::Item& item, bool fromAnotherState);
    void showFound(const InspectorViewModel::FoundItemInfo& info);
    void showMultiple(const InspectorViewModel::Multiple& multiple);
    void showPreviewArea(const InspectorViewModel::Item& item);
    QWidget* singleDetails(const InspectorViewModel::Item& item);
    QWidget* hashesSection();
    // Puts the details in place of the ones shown before.
    void replaceDetails(QVBoxLayout* layout, QWidget*& current, QWidget* next);

    std::shared_ptr<InspectorViewModel> model;
    Reveal reveal;
    ChangeObservers::ID observer = 0;
    QStackedWidget* pages = nullptr;
    QWidget* emptyPage = nullptr;
    QWidget* multiplePage = nullptr;
    QLabel* multipleCount = nullptr;
    QLabel* multipleSize = nullptr;
    QWidget* singlePage = nullptr;
    QVBoxLayout* singleLayout = nullptr;
    QWidget* singleContent = nullptr;
    QStackedWidget* previewArea = nullptr;
    FilePreviewView* preview_ = nullptr;
    FilePeekView* peek_ = nullptr;
    QWidget* foundPage = nullptr;
    QVBoxLayout* foundLayout = nullptr;
    QWidget* foundContent = nullptr;
    FilePreviewView* foundPreview = nullptr;

    bool showMore = false;
    bool showPeek = false;
    std::optional<std::string> previewURL_;
    RestingRequest previewRest{previewDelay};
};

} // namespace tarnivo
