#pragma once

#include "core/ChangeObservers.h"
#include "window/ProgressViewModel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace tarnivo {

class ElidedLabel;
class StatusSpinner;

// The status line under a window's results: the error mark, then at the trailing end the text, the
// button that skips the file being searched inside and the spinner. Follows its model. Main thread.
class ProgressStatusView final : public QWidget {
  public:
    static constexpr int lineHeight = 35;

    // `skipCurrentFile` is what the skip button does.
    ProgressStatusView(std::shared_ptr<ProgressViewModel> model, std::function<void()> skipCurrentFile,
                       QWidget* parent = nullptr);
    ~ProgressStatusView() override;

    const ProgressViewModel& model() const { return *model_; }
    // The whole text, before it is cut to the width.
    QString text() const;
    QLabel* errorMark() const { return errorMark_; }
    QToolButton* skipButton() const { return skipButton_; }
    QWidget* spinner() const;

  private:
    void refresh();

    std::shared_ptr<ProgressViewModel> model_;
    ChangeObservers::ID observer = 0;
    QLabel* errorMark_ = nullptr;
    ElidedLabel* label = nullptr;
    QToolButton* skipButton_ = nullptr;
    StatusSpinner* spinner_ = nullptr;
};

} // namespace tarnivo
