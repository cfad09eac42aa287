// The Qt 6 Widgets backend: gives forms, controls, timers, dialogs, balloons, the screen and
// the spin-message endpoint real windows and events.
//
//     vcl::qt::QtBackend backend(argc, argv);   // creates the QApplication
//     vcl::SetBackend(&backend);
//     ... Application->CreateForm<...>(); Application->Run();
//     vcl::SetBackend(nullptr);                  // before the backend goes
#pragma once

#include <memory>

#include "vcl/forms.h"

class QWidget;
class QTimer;

namespace vcl::qt {

class QtBackend : public vcl::Backend {
public:
    // argc must outlive the backend (QApplication keeps a reference to it).
    QtBackend(int& argc, char** argv);
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    void ControlChanged(TControl* c) override;
    void ControlDestroyed(TControl* c) override;
    void FormChanged(TForm* f) override;
    void FormDestroyed(TForm* f) override;
    void ShowForm(TForm* f) override;
    void HideForm(TForm* f) override;
    void RunModal(TForm* f) override;
    void RepaintForm(TForm* f) override;
    void FocusChanged(TForm* f, TControl* c) override;
    void SetTopmost(TForm* f, bool topmost) override;
    TFrameExtents Frame(const TForm* f) const override;
    void TimerChanged(TTimer* t) override;
    void TimerDestroyed(TTimer* t) override;
    int ShowDialog(const DialogRequest& req) override;
    void ShowBalloon(const Balloon& b) override;
    void Navigate(TWebBrowser* b) override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    TRaster GrabScreen(int x, int y, int w, int h) const override;
    void Flush() override;
    void Run() override;
    void Quit() override;
    void ProcessMessages() override;
    void Wake() override;

    // The real objects behind the components (nullptr when there is none yet); for tests.
    QWidget* WindowOf(const TForm* f) const;
    QWidget* WidgetOf(const TControl* c) const;
    QTimer* TimerOf(const TTimer* t) const;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

}  // namespace vcl::qt
