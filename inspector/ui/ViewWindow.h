#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace tarnivo {

// The owner of one window: it keeps the window and hears it close, and tells its subclass afterwards
// (on a later turn, so the subclass may let go of itself and with it the window). Main thread.
class ViewWindow : public QObject {
  public:
    ViewWindow();
    ~ViewWindow() override;

    QWidget* window() const { return window_.get(); }

  protected:
    // Runs once the application is about to quit, so owners kept in a class-level slot let their
    // windows go while the application still exists.
    static void atQuit(std::function<void()> release);
    // The window becomes this owner's; it goes when the owner goes.
    void own(std::unique_ptr<QWidget> window);
    // The window was closed.
    virtual void didClose() {}
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<QWidget> window_;
};

} // namespace tarnivo
