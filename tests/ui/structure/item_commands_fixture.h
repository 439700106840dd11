#pragma once
// A main window with a new project and the class views registered, small
// builders of project items, and a way to act on a modal dialog that a
// command opens.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "project_window.h"
#include "ui/frame/program_registry.h"
#include "ui/structure/class_views.h"

namespace dorirav::testing {

struct StructureFrame : ProjectWindow {
    StructureFrame() {
        OpenProgramKey()->clear();
        RegisterClassViews(window);
        OpenNewProject();
    }

    TOMEFileAccessClass& Project() { return window.Manager().GetFileAccess(); }

    TOMEDataTemp* AddTemplate(TOMEClass& owner, const std::string& name, std::uint8_t dataType) {
        auto* item = new TOMEDataTemp;
        item->SetClass(&owner);
        item->SetName(name);
        item->SetDataType(dataType);
        Manager().AddDataTemp(item);
        return item;
    }

    TOMEModel* AddModel(TOMEClass& owner, const std::string& name) {
        auto* item = new TOMEModel;
        item->SetClass(&owner);
        item->SetName(name);
        Manager().AddModel(item);
        return item;
    }

    TOMEDObject* AddObject(TOMEClass& objectClass, TOMEDObject* parent, const std::string& name) {
        auto* item = new TOMEDObject;
        item->SetName(name);
        item->SetClass(&objectClass);
        Manager().AddDObject(item);
        item->SetParent(parent);
        return item;
    }

    // A link between the instances of the two templates; null when refused.
    TOMEDataLink* Link(TOMEDObject& from, const TOMEDataTemp& output, TOMEDObject& to, const TOMEDataTemp& input) {
        auto link = std::make_unique<TOMEDataLink>();
        link->SetSource(Manager().FindDataInst(&from, &output));
        link->SetDestination(Manager().FindDataInst(&to, &input));
        if (Manager().AddDataLink(link.get()) != linkcheck::Valid) return nullptr;
        return link.release();
    }
};

// Once the command below opens a modal `Dialog`, runs `act` on it; `act`
// ends the dialog (accept or reject); a dialog it leaves open is cancelled.
// When no such dialog shows up, the command's missing effect fails the test;
// a modal window of another kind that is open by then is cancelled, so a
// wrong dialog fails the test instead of waiting forever for a click.
template <class Dialog>
void WhenModal(std::function<void(Dialog&)> act, int attemptsLeft = 400) {
    QTimer::singleShot(5, [act = std::move(act), attemptsLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<Dialog*>(modal)) {
            act(*dialog);
            if (dialog->isVisible()) dialog->reject();
            return;
        }
        if (attemptsLeft > 0) return WhenModal<Dialog>(std::move(act), attemptsLeft - 1);
        if (auto* other = qobject_cast<QDialog*>(modal)) {
            qWarning("a modal %s was open instead", other->metaObject()->className());
            other->reject();
        }
    });
}

}  // namespace dorirav::testing
