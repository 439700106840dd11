#pragma once
// The data template autolinking dialog shown after a successful compile: the
// model's symbols (bold, always checked) and the class's templates that no
// symbol names (checked to keep, unchecked to delete).

#include <QDialog>
#include <vector>

#include "project/model_compiler.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace dorirav {

class TFormulaCompileOutcome;
class TOMEModel;

class TfrmDataTemplateAutoLinkDlg final : public QDialog {
    Q_OBJECT

public:
    // "&Model Info..." shows the symbols of the latest compile in `outcome`.
    TfrmDataTemplateAutoLinkDlg(const TFormulaCompileOutcome& outcome, QWidget* parent = nullptr);

    // Shows the items for the model; true when the person confirms, with the
    // template items' check marks copied back into `items`.
    bool Run(const TOMEModel& model, std::vector<AutoLinkItem>& items);

    void Fill(const TOMEModel& model, const std::vector<AutoLinkItem>& items);
    void ReadChecks(std::vector<AutoLinkItem>& items) const;

    QListWidget& ItemList() const { return *ItemLB; }
    QString SymbolsCaption() const;
    QString TemplatesCaption() const;

private:
    void ShowModelInformation();

    const TFormulaCompileOutcome& outcome_;
    QListWidget* ItemLB;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* InfoBN;
};

}  // namespace dorirav
