#pragma once
// The picture taker that every part of the screenshot tour shares.

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <cstdio>

#include "ui/frame/main_window.h"

namespace dorirav {

class Camera {
public:
    explicit Camera(const QString& folder) : folder_(folder) {}

    // Saves a picture of `widget` as NN-name.png, numbered in order taken.
    void Take(QWidget& widget, const QString& name) {
        QApplication::processEvents();
        const QString path = folder_.filePath(QStringLiteral("%1-%2.png").arg(++count_, 2, 10, QChar('0')).arg(name));
        if (widget.grab().save(path)) return;
        std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
        failed_ = true;
    }
    // Shows a dialog without blocking, takes its picture and hides it.
    void TakeDialog(QWidget& dialog, const QString& name) {
        dialog.show();
        Take(dialog, name);
        dialog.hide();
    }
    // Brings the view forward, filling the document area, and takes the
    // main window.
    void TakeView(TfrmKARUMDIParent& window, TfrmKARUMDIChild* view, const QString& name) {
        if (view == nullptr) {
            std::fprintf(stderr, "No view for %s\n", qPrintable(name));
            failed_ = true;
            return;
        }
        view->showMaximized();
        Take(window, name);
    }
    bool Failed() const { return failed_; }

private:
    QDir folder_;
    int count_ = 0;
    bool failed_ = false;
};

}  // namespace dorirav
