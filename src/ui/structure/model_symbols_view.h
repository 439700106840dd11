#pragma once
// The model symbols view: the symbol table of the latest compile of its
// model, one row per symbol with its value, flags, owner and address.

#include "ui/frame/mdi_child.h"

class QTableWidget;

namespace dorirav {

class TFormulaCompileOutcome;
class TOMEModel;

class TfrmModelSymbolsView final : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Model Symbols");

    explicit TfrmModelSymbolsView(const TFormulaCompileOutcome& outcome);

    TOMEAbstractObject* Subject() const override;
    void SetSubject(TOMEAbstractObject* subject) override;

    // Fills the grid from the outcome; the view closes when its model has no
    // formula view open.
    void Rebuild();

    void CommitEdits() override {}
    void ProjectChanged(int kind, const ChangeNotice* note) override;

    QTableWidget* Grid() const { return SymbolGrid; }

private:
    const TFormulaCompileOutcome& outcome_;
    TOMEModel* model_ = nullptr;
    QTableWidget* SymbolGrid;
};

}  // namespace dorirav
