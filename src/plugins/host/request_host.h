#pragma once
// The request host: carries out the requests plug-ins make through the one
// request function of the plug-in interface, on the project manager. Every
// argument is checked before use, every failure becomes a status with a
// message (what request 15 gives) and no exception leaves a request.

#include <cstdint>
#include <string>

#include "dorirav/plugin.h"
#include "plugins/host/request_arguments.h"

namespace dorirav {
class TOMEManager;
}

namespace dorirav::plugins {

// The requests that need the program's window (controls, dialogs, views).
// The window installs one; without it these requests answer "needs the window".
class WindowRequests {
public:
    virtual ~WindowRequests() = default;
    // Carries out a window request; throws RequestFailure to refuse.
    virtual void Handle(RequestArguments& arguments) = 0;
};

// True for the codes whose work needs the window.
bool NeedsWindow(std::int32_t code);

class RequestHost {
public:
    explicit RequestHost(TOMEManager& manager);
    ~RequestHost();
    RequestHost(const RequestHost&) = delete;
    RequestHost& operator=(const RequestHost&) = delete;

    void SetWindow(WindowRequests* window) { window_ = window; }
    TOMEManager& Manager() { return manager_; }

    // One request; never throws.
    std::int32_t Dispatch(std::int32_t code, void* result, void* a1, void* a2, void* a3, void* a4, void* a5,
                          void* a6) noexcept;

    const std::string& LastFailure() const { return lastFailure_; }

    // The request function handed to plug-ins: it forwards to the host made
    // current by a RequestHostScope, or answers "not available" without one.
    static DoriravRequest Function();

private:
    void Perform(RequestArguments& arguments);
    bool PerformProject(RequestArguments& arguments);
    bool PerformItems(RequestArguments& arguments);
    bool PerformRuns(RequestArguments& arguments);
    bool PerformPlainForms(RequestArguments& arguments);

    TOMEManager& manager_;
    WindowRequests* window_ = nullptr;
    HandedOut handedOut_;
    std::string lastFailure_;
};

// Makes a request host the one the request function reaches, for a scope.
class RequestHostScope {
public:
    explicit RequestHostScope(RequestHost& host);
    ~RequestHostScope();
    RequestHostScope(const RequestHostScope&) = delete;
    RequestHostScope& operator=(const RequestHostScope&) = delete;

private:
    RequestHost* previous_;
};

}  // namespace dorirav::plugins
