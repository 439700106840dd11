#pragma once
// The model information dialog: the functions and symbols of the latest
// compile as a tree, coloured by what each symbol becomes.

#include <QDialog>
#include <vector>

class QTreeWidget;

namespace dorirav {

struct CompiledSymbol;

class TfrmModelInformationDlg final : public QDialog {
    Q_OBJECT

public:
    static inline const QString kRootText = QStringLiteral("Model Functions");

    explicit TfrmModelInformationDlg(QWidget* parent = nullptr);

    // Rebuilds the tree from a compile's symbol table and expands it.
    void Build(const std::vector<CompiledSymbol>& symbols);
    QTreeWidget& Tree() const { return *ModelTree; }

private:
    QTreeWidget* ModelTree;
};

}  // namespace dorirav
