#pragma once
// The one way the core talks to the person using the program. The window,
// the command-line tool and the tests each supply their own implementation;
// the core never draws anything itself.

#include <optional>
#include <string>

namespace dorirav {

enum class MessageKind { Information, Warning, Error, Confirmation };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortIgnore, AbortRetryIgnore };

enum class MessageAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

class HostServices {
public:
    virtual ~HostServices() = default;

    // A modal message box; returns the button chosen.
    virtual MessageAnswer ShowMessage(MessageKind kind, const std::string& text,
                                      MessageButtons buttons = MessageButtons::Ok,
                                      const std::string& caption = {}) = 0;

    // Asks for one line of text; no value when the person cancels.
    // `secret` hides what is typed (passwords).
    virtual std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                               const std::string& initial = {}, bool secret = false) = 0;

    virtual void BeginProgress(const std::string& text, int maximum) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void EndProgress() = 0;

    virtual void SetBusy(bool busy) = 0;

    // Lets pending window events run (a no-op without a window).
    virtual void ProcessEvents() = 0;
};

// Host services that answer nothing and show nothing: every question gets
// the answer that changes least (Ok for a notice, Cancel where offered,
// else No, Ignore). Used when no host is set.
class SilentHost final : public HostServices {
public:
    MessageAnswer ShowMessage(MessageKind, const std::string&, MessageButtons buttons,
                              const std::string&) override;
    std::optional<std::string> AskText(const std::string&, const std::string&, const std::string&,
                                       bool) override { return std::nullopt; }
    void BeginProgress(const std::string&, int) override {}
    void SetProgress(int) override {}
    void ShowStatus(const std::string&) override {}
    void EndProgress() override {}
    void SetBusy(bool) override {}
    void ProcessEvents() override {}
};

// Keeps the busy cursor on for the lifetime of a scope.
class BusyScope {
public:
    explicit BusyScope(HostServices& host) : host_(host) { host_.SetBusy(true); }
    ~BusyScope() { host_.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    HostServices& host_;
};

}  // namespace dorirav
