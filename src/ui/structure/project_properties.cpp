/*
 * Builds a modal summary of the open project. It shows one read-only line edit per count (classes,
 * models, data templates, objects and links), each taken from the manager's file access when the
 * dialog is built. Later project changes are not reflected. Each box is named after its translated
 * caption, which is how CountText finds it again.
 */
#include "ui/structure/project_properties.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "project/manager.h"

namespace dorirav {

TfrmProjectProperties::TfrmProjectProperties(const TOMEManager& manager, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Properties of ") + QString::fromStdString(manager.GetProjectBaseName()));
    const TOMEFileAccessClass& project = manager.GetFileAccess();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The counts are read once here. The order of this array is the order of the rows in the form.
    const std::pair<QString, int> rows[] = {
        {tr("Number of Classes"), project.Classes.Count()},
        {tr("Number of Models"), project.Models.Count()},
        {tr("Number of Data Templates"), project.DataTemps.Count()},
        {tr("Number of Objects"), project.DObjects.Count()},
        {tr("Number of Links"), project.DataLinks.Count()},
    };
    for (const auto& [caption, count] : rows) {
        auto* box = new QLineEdit(QString::number(count), this);
        box->setReadOnly(true);
        // The object name is the translated caption, so CountText must be given that same
        // translated string.
        box->setObjectName(caption);
        form->addRow(caption, box);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

// Looks the box up by object name among all descendants. An unknown caption gives an empty string.
QString TfrmProjectProperties::CountText(const QString& caption) const {
    const auto* box = findChild<QLineEdit*>(caption);
    return box != nullptr ? box->text() : QString();
}

}  // namespace dorirav
