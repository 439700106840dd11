#pragma once
// Host services on Qt: message boxes, text and password input, the busy
// cursor and the event pump; progress goes to the main window's status bar.

#include <QPointer>
#include <QWidget>

#include "model/host_services.h"

namespace dorirav {

// Where progress and status texts are shown (the main window's status bar).
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual void BeginProgress(const QString& text, int maximum) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    virtual void EndProgress() = 0;
};

class QtHost final : public HostServices {
public:
    // `messageTitle` captions message boxes that bring no caption of their own.
    explicit QtHost(QString messageTitle) : messageTitle_(std::move(messageTitle)) {}

    // Message boxes are centred on `window`; progress goes to `display`.
    void Attach(QWidget* window, ProgressDisplay* display);

    MessageAnswer ShowMessage(MessageKind kind, const std::string& text, MessageButtons buttons,
                              const std::string& caption) override;
    // A secret question is the project password: it shows the password form.
    std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial, bool secret) override;
    void BeginProgress(const std::string& text, int maximum) override;
    void SetProgress(int position) override;
    void ShowStatus(const std::string& text) override;
    void EndProgress() override;
    void SetBusy(bool busy) override;
    void ProcessEvents() override;

private:
    QString messageTitle_;
    QPointer<QWidget> window_;
    ProgressDisplay* display_ = nullptr;
};

}  // namespace dorirav
