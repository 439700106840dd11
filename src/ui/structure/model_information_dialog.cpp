/*
 * Fills a read-only dialog with a tree of one compile's symbols, above a colour key and a Close
 * button. Each call to Build replaces the tree. It makes a root with three bold red group nodes,
 * then one node per user function, then files each remaining symbol under its function, the
 * project globals or the model globals. Most symbols are also copied under "All symbols". The
 * colours come from the constants below, so the key rows and the tree nodes share them.
 */
#include "ui/structure/model_information_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <map>
#include <string>

#include "compiler/symbol_table.h"
#include "ui/structure/formula_compile_outcome.h"

namespace dorirav {

namespace {

const QColor kGroupColour(Qt::red);
const QColor kTemplateColour(Qt::blue);
const QColor kConstantColour(Qt::darkGreen);
const QColor kProjectGlobalColour(Qt::magenta);

// Plain substring test, so a marker such as "##CONST" matches wherever it sits in the name.
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool IsUserFunction(const CompiledSymbol& symbol) {
    // A name holding "##" gets no function node even when it is flagged as a function, so no
    // symbol can be placed under it.
    return (symbol.flags & symbol_flag::Function) != 0 && !Contains(symbol.name, "##");
}

// The node is owned by its parent item, so clearing the tree frees it. The default, invalid colour
// leaves the widget's own text colour.
QTreeWidgetItem* AddNode(QTreeWidgetItem& parent, const QString& text, const QColor& colour = {}, bool bold = false) {
    auto* node = new QTreeWidgetItem(&parent, QStringList{text});
    if (colour.isValid()) node->setForeground(0, colour);
    if (bold) {
        QFont font = node->font(0);
        font.setBold(true);
        node->setFont(0, font);
    }
    return node;
}

QString ConstantText(const CompiledSymbol& symbol) {
    char value[64];
    // %g keeps six significant digits: 3.14159265 prints as "3.14159" and 1e-7 as "1e-07". 64
    // bytes holds any double in this format.
    std::snprintf(value, sizeof value, "%g", symbol.constantValue);
    return QString::fromStdString(symbol.name + " = " + value);
}

// Blue for the names that become data templates (those with a capital).
QColor NameColour(const CompiledSymbol& symbol) {
    return IsGlobalSpelling(symbol.name) ? kTemplateColour : QColor();
}

QLabel* KeyLabel(const QString& text, const QColor& colour) {
    auto* label = new QLabel(text);
    // With an invalid colour the label keeps the default text colour, as the Function row and the
    // first Symbol row do.
    if (colour.isValid()) label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colour.name()));
    return label;
}

}  // namespace

TfrmModelInformationDlg::TfrmModelInformationDlg(QWidget* parent) : QDialog(parent), ModelTree(new QTreeWidget) {
    setWindowTitle(tr("Model Information"));
    ModelTree->setObjectName(QStringLiteral("ModelTree"));
    ModelTree->setHeaderHidden(true);

    auto* treeGroup = new QGroupBox(tr("Model Functions and Symbols"));
    auto* treeLayout = new QVBoxLayout(treeGroup);
    treeLayout->addWidget(ModelTree);

    auto* key = new QGridLayout;
    const struct {
        QString name;
        QString meaning;
        QColor colour;
    } keyRows[] = {
        {tr("Function"), tr("A function name from the model"), {}},
        {tr("Constant"), tr("A constant value used in the model"), kConstantColour},
        {tr("Symbol"), tr("A local model symbol that will not become a data template"), {}},
        {tr("Symbol"), tr("A model symbol that will become a data template"), kTemplateColour},
    };
    int row = 0;
    for (const auto& keyRow : keyRows) {
        key->addWidget(KeyLabel(keyRow.name, keyRow.colour), row, 0);
        key->addWidget(new QLabel(keyRow.meaning), row, 1);
        ++row;
    }

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(tr("&Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(treeGroup);
    layout->addLayout(key);
    layout->addWidget(buttons);
    resize(420, 480);
}

void TfrmModelInformationDlg::Build(const std::vector<CompiledSymbol>& symbols) {
    // Clearing first makes a second Build replace the old tree instead of adding a second root.
    ModelTree->clear();
    auto* root = new QTreeWidgetItem(ModelTree, QStringList{kRootText});
    QTreeWidgetItem* allSymbols = AddNode(*root, tr("All symbols"), kGroupColour, true);
    QTreeWidgetItem* modelGlobals = AddNode(*root, tr("Model globals"), kGroupColour, true);
    QTreeWidgetItem* projectGlobals = AddNode(*root, tr("Project globals"), kGroupColour, true);

    // Keyed by function name, so the second pass can find the node of a symbol's owner through its
    // ownerName.
    std::map<std::string, QTreeWidgetItem*> functions;
    // Function nodes get a pass of their own so that each exists before any symbol looks up its
    // owner, whatever order the table is in.
    for (const CompiledSymbol& symbol : symbols) {
        if (IsUserFunction(symbol))
            functions[symbol.name] = AddNode(*root, QString::fromStdString(symbol.name + " function"));
    }
    for (const CompiledSymbol& symbol : symbols) {
        // Functions already have their nodes, and names holding "##fn" or "##TEMP" are never
        // shown.
        if ((symbol.flags & symbol_flag::Function) != 0 || Contains(symbol.name, "##fn") ||
            Contains(symbol.name, "##TEMP")) {
            continue;
        }
        const QString name = QString::fromStdString(symbol.name);
        if (symbol.owner == SymbolOwner::Function) {
            const auto function = functions.find(symbol.ownerName);
            // A symbol whose owner has no node is dropped from every group, All symbols included.
            if (function == functions.end()) continue;
            AddNode(*function->second, name, NameColour(symbol));
            AddNode(*allSymbols, name, NameColour(symbol));
        } else if (symbol.name.starts_with('_')) {
            AddNode(*projectGlobals, name, kProjectGlobalColour);
            AddNode(*allSymbols, name, kProjectGlobalColour);
        } else if (Contains(symbol.name, "##CONST")) {
            // Constants appear only under Model globals, shown with their value, and are not
            // copied to All symbols.
            AddNode(*modelGlobals, ConstantText(symbol), kConstantColour);
        } else {
            AddNode(*modelGlobals, name, NameColour(symbol));
            AddNode(*allSymbols, name, NameColour(symbol));
        }
    }
    ModelTree->expandAll();
    ModelTree->scrollToItem(root);
}

}  // namespace dorirav
