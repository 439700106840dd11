/*
 * Shows a Qt About dialog with a title, the program version and a memory line. The memory line is
 * recomputed from sysconf page counts on every showing and is formatted in kilobytes with
 * thousands separators.
 */
#include "ui/frame/about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <unistd.h>

#include "ui/frame/program_registry.h"

namespace dorirav {

namespace {

std::uint64_t PagesToKilobytes(long pages) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which yields 0 KB rather than a huge unsigned value.
    if (pages < 0 || pageSize < 0) return 0;
    // For example, 4,000,000 pages of 4096 bytes give 16,000,000 KB; the product is formed in 64
    // bits.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 1024;
}

}  // namespace

QString FormatKilobytes(std::uint64_t kilobytes) {
    QString digits = QString::number(kilobytes);
    // Commas are inserted from the right, for example "1234567" becomes "1234,567" at 4 and then
    // "1,234,567" at 1; the at > 0 test prevents a leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return digits + QStringLiteral(" KB");
}

TfrmAboutVOZEDlg::TfrmAboutVOZEDlg(QWidget* parent) : QDialog(parent), memoryLabel_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("About VOZE"));
    auto* title = new QLabel(QStringLiteral("<h2>VOZE Builder</h2><p>DORIRavevid modelling environment</p>"), this);
    auto* version = new QLabel(QStringLiteral("Version ") + ProgramVersion(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    memoryLabel_->setObjectName(QStringLiteral("lblMemory"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(memoryLabel_);
    layout->addWidget(buttons);
}

// The text is refreshed on each showing, so a reopened dialog reports the current available
// memory.
void TfrmAboutVOZEDlg::showEvent(QShowEvent* event) {
    memoryLabel_->setText(QStringLiteral("Total memory: ") + FormatKilobytes(PagesToKilobytes(sysconf(_SC_PHYS_PAGES))) +
                          QStringLiteral(" - Available memory: ") +
                          FormatKilobytes(PagesToKilobytes(sysconf(_SC_AVPHYS_PAGES))));
    QDialog::showEvent(event);
}

}  // namespace dorirav
