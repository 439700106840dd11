/*
 * Asks which data templates to keep when linking a compiled model's symbols to templates. Fill
 * adds one list row per item, in the order of `items`. Run shows the dialog modally and, on OK,
 * has ReadChecks copy the check marks back row by row, so row i and items[i] must stay paired
 * between the two calls. The model information button reads the referenced compile outcome, which
 * must outlive the dialog.
 */
#include "ui/structure/autolink_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/structure/formula_compile_outcome.h"
#include "ui/structure/model_information_dialog.h"

namespace dorirav {

// The widgets are created without a parent; adding them to the layouts below gives them one.
TfrmDataTemplateAutoLinkDlg::TfrmDataTemplateAutoLinkDlg(const TFormulaCompileOutcome& outcome, QWidget* parent)
    : QDialog(parent),
      outcome_(outcome),
      ItemLB(new QListWidget),
      Label1(new QLabel),
      Label2(new QLabel),
      InfoBN(new QPushButton(tr("&Model Info..."))) {
    setWindowTitle(tr("Data template autolinking"));
    ItemLB->setObjectName(QStringLiteral("ItemLB"));
    InfoBN->setObjectName(QStringLiteral("InfoBN"));
    for (QLabel* label : {Label1, Label2}) label->setWordWrap(true);

    auto* group = new QGroupBox(tr("Establishing model-data template links"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(Label2);
    groupLayout->addWidget(Label1);
    groupLayout->addWidget(ItemLB);
    groupLayout->addWidget(new QLabel(tr("Checked symbols will be linked to data templates (of the same name).")));
    groupLayout->addWidget(new QLabel(tr("Unchecked data templates will be deleted.")));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Added in the action role, the button opens the model information without closing the dialog.
    buttons->addButton(InfoBN, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    resize(440, 420);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(InfoBN, &QPushButton::clicked, this, &TfrmDataTemplateAutoLinkDlg::ShowModelInformation);
}

bool TfrmDataTemplateAutoLinkDlg::Run(const TOMEModel& model, std::vector<AutoLinkItem>& items) {
    Fill(model, items);
    // On Cancel the items are left untouched.
    if (exec() != QDialog::Accepted) return false;
    ReadChecks(items);
    return true;
}

void TfrmDataTemplateAutoLinkDlg::Fill(const TOMEModel& model, const std::vector<AutoLinkItem>& items) {
    Label2->setText(QString::fromStdString(AutoLinkSymbolsCaption(model)));
    Label1->setText(QString::fromStdString(AutoLinkTemplatesCaption(model)));
    // Clearing first lets Fill be called again without appending a second copy of the rows.
    ItemLB->clear();
    for (const AutoLinkItem& entry : items) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.text), ItemLB);
        if (entry.IsSymbol()) {
            // A symbol is always linked: drawn bold, its check mark fixed.
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            // Without the user-checkable flag the check mark cannot be toggled, and without the
            // selectable flag the row cannot be selected.
            item->setFlags(Qt::ItemIsEnabled);
            item->setCheckState(Qt::Checked);
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void TfrmDataTemplateAutoLinkDlg::ReadChecks(std::vector<AutoLinkItem>& items) const {
    // Only rows that have a matching item are read, so a list and a vector of different sizes
    // never index past either one.
    const int count = std::min(ItemLB->count(), static_cast<int>(items.size()));
    for (int row = 0; row < count; ++row) {
        AutoLinkItem& entry = items[static_cast<std::size_t>(row)];
        // Symbol entries keep their own checked value; only template rows are copied back.
        if (!entry.IsSymbol()) entry.checked = ItemLB->item(row)->checkState() == Qt::Checked;
    }
}

QString TfrmDataTemplateAutoLinkDlg::SymbolsCaption() const { return Label2->text(); }
QString TfrmDataTemplateAutoLinkDlg::TemplatesCaption() const { return Label1->text(); }

void TfrmDataTemplateAutoLinkDlg::ShowModelInformation() {
    TfrmModelInformationDlg dialog(this);
    // With no latest compile, the information dialog opens without being built.
    if (const CompileResult* result = outcome_.Latest()) dialog.Build(result->symbols);
    dialog.exec();
}

}  // namespace dorirav
