#pragma once
// The compiler output view: the listing of the latest compile of its formula
// view's model, assembler text beside the code bytes.

#include <QPointer>

#include "ui/frame/mdi_child.h"

class QListWidget;

namespace dorirav {

class TFormulaCompileOutcome;
class TfrmModelFormulaView;

class TfrmCompilerOutputView final : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Compiler Output");

    explicit TfrmCompilerOutputView(const TFormulaCompileOutcome& outcome);

    void SetFormulaView(TfrmModelFormulaView* view) { formulaView_ = view; }
    TfrmModelFormulaView* FormulaView() const { return formulaView_; }

    // Fills both lists from the outcome; without a formula view the view
    // closes.
    void Rebuild();

    void CommitEdits() override {}
    void ProjectChanged(int kind, const ChangeNotice* note) override;

    QListWidget* OutputList() const { return OutputLB; }
    QListWidget* CodeList() const { return CodeLB; }

private:
    void FollowRow(QListWidget& from, QListWidget& to);

    const TFormulaCompileOutcome& outcome_;
    QPointer<TfrmModelFormulaView> formulaView_;
    QListWidget* OutputLB;
    QListWidget* CodeLB;
};

}  // namespace dorirav
