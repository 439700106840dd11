/*
 * Adapts the program's host services to Qt widgets. Message kinds and button sets are mapped to
 * QMessageBox icons and standard buttons, and the button pressed is mapped back to an answer. Text
 * questions go to QInputDialog and secret ones to the password form; both give no value when
 * cancelled. Progress and status calls are forwarded to the display given by Attach and dropped
 * while none is attached, so Attach must come before progress can appear.
 */
#include "ui/frame/qt_host.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "ui/frame/password_form.h"

namespace dorirav {

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Confirmation: return QMessageBox::Question;
    }
    // This is reached only for a value outside the enumeration; the box then shows no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::AbortIgnore: return QMessageBox::Abort | QMessageBox::Ignore;
    case MessageButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    // An unknown button set falls back to a single OK button.
    return QMessageBox::Ok;
}

MessageAnswer AnswerOf(int button) {
    switch (button) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Abort: return MessageAnswer::Abort;
    case QMessageBox::Retry: return MessageAnswer::Retry;
    case QMessageBox::Ignore: return MessageAnswer::Ignore;
    // Any other button, Cancel included, counts as Cancel.
    default: return MessageAnswer::Cancel;
    }
}

}  // namespace

void QtHost::Attach(QWidget* window, ProgressDisplay* display) {
    window_ = window;
    display_ = display;
}

MessageAnswer QtHost::ShowMessage(MessageKind kind, const std::string& text, MessageButtons buttons,
                                  const std::string& caption) {
    // An empty caption falls back to the title given at construction.
    const QString title = caption.empty() ? messageTitle_ : QString::fromStdString(caption);
    // window_ is a QPointer, so once the window has been destroyed it reads as null and the box
    // simply has no parent.
    QMessageBox box(IconOf(kind), title, QString::fromStdString(text), ButtonsOf(buttons), window_);
    // A busy cursor must not hide that the program waits for an answer.
    const bool busy = QApplication::overrideCursor() != nullptr;
    // The arrow is pushed onto Qt's override cursor stack and popped after the box closes, which
    // brings back whatever busy cursor was active before.
    if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    if (busy) QApplication::restoreOverrideCursor();
    return AnswerOf(answer);
}

std::optional<std::string> QtHost::AskText(const std::string& caption, const std::string& prompt,
                                           const std::string& initial, bool secret) {
    if (secret) {
        TKARUPasswordForm form(window_);
        // The form supplies its own wording; a missing result means the person cancelled.
        const std::optional<QString> password = form.Ask(false);
        if (!password) return std::nullopt;
        return password->toStdString();
    }
    bool ok = false;
    const QString text = QInputDialog::getText(window_, QString::fromStdString(caption), QString::fromStdString(prompt),
                                               QLineEdit::Normal, QString::fromStdString(initial), &ok);
    // A cancelled dialog gives no value, which callers can tell apart from an accepted empty text.
    if (!ok) return std::nullopt;
    return text.toStdString();
}

void QtHost::BeginProgress(const std::string& text, int maximum) {
    if (display_ != nullptr) display_->BeginProgress(QString::fromStdString(text), maximum);
}

void QtHost::SetProgress(int position) {
    if (display_ != nullptr) display_->SetProgress(position);
}

void QtHost::ShowStatus(const std::string& text) {
    if (display_ != nullptr) display_->ShowStatus(QString::fromStdString(text));
}

void QtHost::EndProgress() {
    if (display_ != nullptr) display_->EndProgress();
}

void QtHost::SetBusy(bool busy) {
    // Each busy call pushes a cursor onto Qt's override stack and each non-busy call pops one, so
    // calls must be paired. A non-busy call made while the stack is empty is ignored.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

// Runs pending events so the window repaints and stays responsive during long work.
void QtHost::ProcessEvents() { QApplication::processEvents(); }

}  // namespace dorirav
