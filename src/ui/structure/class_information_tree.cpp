/*
 * Keeps a tree widget in step with the project's classes, their data templates, their models and
 * each model's symbols. Every node carries a data word under Qt::UserRole: either the address of
 * its class, model, template or symbol, or a negative section constant for the root and the
 * sections. Its ClassNodeKind sits under a second role, and all lookups compare these words.
 * Rebuild recreates the whole tree, while Apply passes each change notice to a handler that
 * patches one branch. Sections are refilled by taking out their nodes, reusing those whose address
 * is still listed and freeing the rest, with KeepCurrent holding the current node across the
 * refill.
 */
#include "ui/structure/class_information_tree.h"

#include <QHeaderView>
#include <QPalette>
#include <algorithm>
#include <vector>

#include "model/items.h"
#include "project/manager.h"
#include "ui/structure/object_views_icon.h"

namespace dorirav {

namespace {

// The kind is stored under its own role, beside the data word, so a node's type can be checked
// before its word is treated as a pointer.
constexpr int kKindRole = Qt::UserRole + 1;
const QColor kBackground(228, 228, 228);
const QColor kSectionColour(Qt::gray);

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The low byte is red, the next green and the third blue: 0x00336699 gives red 0x99, green 0x66
// and blue 0x33; the top byte is ignored.
QColor ColourOf(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// A null node reads as 0, which equals neither a section constant, all of which are negative, nor
// the address of an existing item.
std::intptr_t DataOf(const QTreeWidgetItem* node) {
    return node == nullptr ? 0 : node->data(0, Qt::UserRole).value<std::intptr_t>();
}

// With a null parent the node is left loose, for the caller to insert at a chosen position.
QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, ClassNodeKind kind, std::intptr_t data, const QString& text) {
    auto* node = new QTreeWidgetItem(QStringList(text));
    node->setData(0, Qt::UserRole, QVariant::fromValue(data));
    node->setData(0, kKindRole, static_cast<int>(kind));
    if (parent != nullptr) parent->addChild(node);
    return node;
}

std::intptr_t AddressOf(const void* item) { return reinterpret_cast<std::intptr_t>(item); }

template <class Item>
Item* ItemOfKind(const QTreeWidgetItem* node, ClassNodeKind kind) {
    // The kind is checked first, so the negative word of a root or section node is never cast into
    // a pointer.
    if (node == nullptr || TClassTree::KindOf(node) != kind) return nullptr;
    return reinterpret_cast<Item*>(DataOf(node));
}

QString SymbolText(const TOMESymbol& symbol, const TOMEDataTemp* leaving) {
    QString text = Text(symbol.Name);
    // A symbol whose template is being removed is shown unbound, because the removal notice
    // arrives while the symbol still points at that template.
    if (symbol.DataTemplate != nullptr && symbol.DataTemplate != leaving)
        text += QStringLiteral(" -> ") + Text(symbol.DataTemplate->TemplateText());
    return text;
}

void ShowSymbol(QTreeWidgetItem& node, const TOMESymbol& symbol, const TOMEDataTemp* leaving) {
    node.setText(0, SymbolText(symbol, leaving));
    const bool bound = symbol.DataTemplate != nullptr && symbol.DataTemplate != leaving;
    node.setForeground(0, bound ? ColourOf(symbol.DataTemplate->TemplateColour()) : QColor(Qt::black));
}

// Tool tips break lines at "\n"; the hint texts use "\r".
void ShowHint(QTreeWidgetItem& node) {
    node.setToolTip(0, TClassTree::HintOf(&node).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void ShowModel(QTreeWidgetItem& node, const TOMEModel& model) {
    node.setText(0, Text(model.Name));
    node.setForeground(0, QColor(Qt::black));
    ShowHint(node);
}

void ShowTemplate(QTreeWidgetItem& node, const TOMEDataTemp& dataTemplate) {
    node.setText(0, Text(dataTemplate.TemplateText()));
    node.setForeground(0, ColourOf(dataTemplate.TemplateColour()));
    ShowHint(node);
}

// Input, Output, Input/Output, Local, then by display name ignoring case.
bool TemplateOrder(const TOMEDataTemp* a, const TOMEDataTemp* b) {
    if (a->DataType != b->DataType) return a->DataType < b->DataType;
    return Text(a->DisplayName).compare(Text(b->DisplayName), Qt::CaseInsensitive) < 0;
}

// The detached nodes belong to the caller until they are added back or deleted.
std::vector<QTreeWidgetItem*> TakeChildren(QTreeWidgetItem& node) {
    const QList<QTreeWidgetItem*> children = node.takeChildren();
    return {children.begin(), children.end()};
}

// A matched node is taken out of the pool so it is reused only once, and whatever stays in the
// pool afterwards is what the section no longer lists.
QTreeWidgetItem* Reuse(std::vector<QTreeWidgetItem*>& nodes, std::intptr_t data) {
    const auto found = std::find_if(nodes.begin(), nodes.end(), [data](auto* node) { return DataOf(node) == data; });
    if (found == nodes.end()) return nullptr;
    QTreeWidgetItem* node = *found;
    nodes.erase(found);
    return node;
}

// Depth-first position of a node, counting from the first top-level node.
int AbsoluteIndex(const QTreeWidget& tree, const QTreeWidgetItem* wanted) {
    // A null node, or one not in the tree, gives -1. For example, the root is 0, the first class 1
    // and that class's Data Templates section 2.
    if (wanted == nullptr) return -1;
    int index = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it, ++index)
        if (*it == wanted) return index;
    return -1;
}

// A negative index, or one past the last node, gives null. After a rebuild the same index can name
// a different node, since only the position is kept.
QTreeWidgetItem* NodeAtAbsolute(const QTreeWidget& tree, int wanted) {
    if (wanted < 0) return nullptr;
    int index = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it, ++index)
        if (index == wanted) return *it;
    return nullptr;
}

}  // namespace

TClassTree::TClassTree(TOMEManager& manager, QWidget* parent) : QTreeWidget(parent), manager_(manager) {
    setHeaderHidden(true);
    setColumnCount(1);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, kBackground);
    setPalette(colours);
    setIconSize(QSize(16, 16));
}

ClassNodeKind TClassTree::KindOf(const QTreeWidgetItem* node) {
    // The node must not be null; it is read without a check.
    return static_cast<ClassNodeKind>(node->data(0, kKindRole).toInt());
}

TOMEClass* TClassTree::ClassOf(const QTreeWidgetItem* node) {
    return ItemOfKind<TOMEClass>(node, ClassNodeKind::Class);
}

TOMEModel* TClassTree::ModelOf(const QTreeWidgetItem* node) {
    return ItemOfKind<TOMEModel>(node, ClassNodeKind::Model);
}

TOMEDataTemp* TClassTree::DataTemplateOf(const QTreeWidgetItem* node) {
    return ItemOfKind<TOMEDataTemp>(node, ClassNodeKind::DataTemplate);
}

TOMEClass* TClassTree::OwningClassOf(const QTreeWidgetItem* node) {
    // Walks up from the node itself, so a class node returns its own class and any node below it
    // returns the class above it.
    for (; node != nullptr; node = node->parent())
        if (TOMEClass* owner = ClassOf(node)) return owner;
    return nullptr;
}

QTreeWidgetItem* TClassTree::ClassNode(const TOMEClass* someClass) const {
    // Only the direct children of the root are searched; an empty tree or a null class gives null.
    if (topLevelItemCount() == 0 || someClass == nullptr) return nullptr;
    QTreeWidgetItem* root = topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        if (DataOf(root->child(i)) == AddressOf(someClass)) return root->child(i);
    return nullptr;
}

QTreeWidgetItem* TClassTree::NodeOf(const void* item) const {
    // Searches every node depth-first, so the cost grows with the size of the whole tree.
    for (QTreeWidgetItemIterator it(const_cast<TClassTree*>(this)); *it; ++it)
        if (DataOf(*it) == AddressOf(item)) return *it;
    return nullptr;
}

QTreeWidgetItem* TClassTree::Section(const TOMEClass* someClass, std::intptr_t section) const {
    QTreeWidgetItem* classNode = ClassNode(someClass);
    if (classNode == nullptr) return nullptr;
    for (int i = 0; i < classNode->childCount(); ++i)
        if (DataOf(classNode->child(i)) == section) return classNode->child(i);
    return nullptr;
}

QString TClassTree::HintOf(const QTreeWidgetItem* node) {
    // Lines are joined with "\r". A class named A with description B gives "Class: A\rDescription:
    // B", and an empty description adds no line.
    const auto withDescription = [](QString text, const std::string& description) {
        if (!description.empty()) text += QStringLiteral("\rDescription: ") + Text(description);
        return text;
    };
    if (const TOMEClass* someClass = ClassOf(node))
        return withDescription(QStringLiteral("Class: ") + Text(someClass->Name), someClass->Description);
    if (const TOMEModel* model = ModelOf(node))
        return withDescription(QStringLiteral("Model: ") + Text(model->Name), model->Description);
    if (const TOMEDataTemp* dataTemplate = DataTemplateOf(node)) {
        // A template with no class shows an empty class name.
        const std::string className = dataTemplate->Class != nullptr ? dataTemplate->Class->Name : std::string();
        return withDescription(QStringLiteral("Data template: ") + Text(dataTemplate->DisplayName) +
                                   QStringLiteral("\rModel symbol: ") + Text(dataTemplate->Name) +
                                   QStringLiteral("\rType: ") + Text(dataTemplate->DataTypeName()) +
                                   QStringLiteral("\rClass: ") + Text(className),
                               dataTemplate->Description);
    }
    // The root and section nodes carry no item, so they get no hint.
    return {};
}

// --- Building -------------------------------------------------------------------

void TClassTree::Rebuild() {
    // The selection and the scroll position are saved as depth-first positions before clear()
    // deletes the nodes, and are restored by position afterwards.
    const int selected = AbsoluteIndex(*this, currentItem());
    const int top = AbsoluteIndex(*this, itemAt(0, 0));
    // Repainting is held off while the tree is emptied and refilled.
    setUpdatesEnabled(false);
    clear();
    auto* root = MakeNode(nullptr, ClassNodeKind::Root, class_section::Root, QStringLiteral("Classes"));
    root->setForeground(0, QColor(Qt::black));
    addTopLevelItem(root);
    std::vector<TOMEClass*> classes(manager_.GetFileAccess().Classes.begin(), manager_.GetFileAccess().Classes.end());
    // Stable sorting keeps classes with equal ids in list order. AddClassNode then appends each
    // one at the end, since no class already placed has a larger id.
    std::stable_sort(classes.begin(), classes.end(), [](auto* a, auto* b) { return a->ClassID < b->ClassID; });
    for (TOMEClass* someClass : classes) AddClassNode(*someClass);
    expandAll();
    if (QTreeWidgetItem* node = NodeAtAbsolute(*this, selected)) setCurrentItem(node);
    if (QTreeWidgetItem* node = NodeAtAbsolute(*this, top)) scrollToItem(node, QAbstractItemView::PositionAtTop);
    setUpdatesEnabled(true);
}

QTreeWidgetItem* TClassTree::AddClassNode(TOMEClass& someClass) {
    QTreeWidgetItem* root = topLevelItem(0);
    int position = 0;
    // The new class goes after every class whose id is less than or equal to its own. With ids 1,
    // 3, 3 already there, a new class with id 3 lands at position 3, the end.
    while (position < root->childCount() && ClassOf(root->child(position)) != nullptr &&
           ClassOf(root->child(position))->ClassID <= someClass.ClassID)
        ++position;
    auto* node = MakeNode(nullptr, ClassNodeKind::Class, AddressOf(&someClass), QString());
    root->insertChild(position, node);
    ShowClass(*node, someClass);

    // The Data Templates section is always the first child of a class node and Models the second.
    auto* templates =
        MakeNode(node, ClassNodeKind::DataTemplates, class_section::DataTemplates, QStringLiteral("Data Templates"));
    auto* models = MakeNode(node, ClassNodeKind::Models, class_section::Models, QStringLiteral("Models"));
    for (QTreeWidgetItem* section : {templates, models}) section->setForeground(0, kSectionColour);
    FillTemplates(*templates, someClass, nullptr, nullptr);
    // Models keep the class's list order; only templates are sorted.
    for (TOMEModel* model : someClass.Models) {
        auto* modelNode = MakeNode(models, ClassNodeKind::Model, AddressOf(model), QString());
        ShowModel(*modelNode, *model);
        FillSymbols(*modelNode, *model, nullptr, nullptr);
    }
    return node;
}

void TClassTree::ShowClass(QTreeWidgetItem& node, const TOMEClass& someClass) {
    node.setText(0, Text(someClass.ClassName()));
    node.setForeground(0, QColor(Qt::black));
    ShowHint(node);
    const QImage icon = ClassTreeIcon(someClass);
    // A class with no icon image gets an empty icon.
    node.setIcon(0, icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
}

void TClassTree::FillTemplates(QTreeWidgetItem& section, const TOMEClass& someClass, const TOMEDataTemp* leaving,
                               TOMEDataTemp* arriving) {
    // The current node is read before the section is emptied, so KeepCurrent can tell whether it
    // survived.
    QTreeWidgetItem* current = currentItem();
    std::vector<QTreeWidgetItem*> old = TakeChildren(section);
    std::vector<TOMEDataTemp*> templates;
    for (TOMEDataTemp* dataTemplate : someClass.DataTemplates)
        if (dataTemplate != leaving && dataTemplate != arriving) templates.push_back(dataTemplate);
    if (arriving != nullptr) templates.push_back(arriving);
    // Stable sorting keeps templates with equal type and name in list order.
    std::stable_sort(templates.begin(), templates.end(), TemplateOrder);
    for (TOMEDataTemp* dataTemplate : templates) {
        QTreeWidgetItem* node = Reuse(old, AddressOf(dataTemplate));
        // Only templates without a kept node get a new one, so an unchanged template keeps its
        // node object.
        if (node == nullptr) node = MakeNode(nullptr, ClassNodeKind::DataTemplate, AddressOf(dataTemplate), QString());
        section.addChild(node);
        ShowTemplate(*node, *dataTemplate);
    }
    KeepCurrent(current, old, section);
}

void TClassTree::FillSymbols(QTreeWidgetItem& modelNode, const TOMEModel& model, const TOMESymbol* leaving,
                             TOMESymbol* arriving) {
    QTreeWidgetItem* current = currentItem();
    std::vector<QTreeWidgetItem*> old = TakeChildren(modelNode);
    std::vector<TOMESymbol*> symbols;
    for (TOMESymbol* symbol : model.Symbols)
        if (symbol != leaving && symbol != arriving) symbols.push_back(symbol);
    if (arriving != nullptr) symbols.push_back(arriving);
    // Unlike templates, symbols are not sorted, so an arriving symbol ends up last.
    for (TOMESymbol* symbol : symbols) {
        QTreeWidgetItem* node = Reuse(old, AddressOf(symbol));
        if (node == nullptr) node = MakeNode(nullptr, ClassNodeKind::Symbol, AddressOf(symbol), QString());
        modelNode.addChild(node);
        // No leaving template applies here, so each bound symbol is shown with its template.
        ShowSymbol(*node, *symbol, nullptr);
    }
    KeepCurrent(current, old, modelNode);
}

void TClassTree::KeepCurrent(QTreeWidgetItem* current, std::vector<QTreeWidgetItem*>& dropped,
                             QTreeWidgetItem& fallback) {
    // Membership is tested before the dropped nodes are deleted, because the pointer dangles
    // afterwards.
    const bool currentDropped = std::find(dropped.begin(), dropped.end(), current) != dropped.end();
    qDeleteAll(dropped);
    dropped.clear();
    // A dropped current node hands the selection to the refilled section or model node. A kept one
    // is made current again when it is back in this tree and another node took its place.
    if (currentDropped)
        setCurrentItem(&fallback);
    else if (current != nullptr && current->treeWidget() == this && currentItem() != current)
        setCurrentItem(current);
}

void TClassTree::RetextSymbols(const TOMEClass& someClass, const TOMEDataTemp* leaving) {
    QTreeWidgetItem* models = Section(&someClass, class_section::Models);
    if (models == nullptr) return;
    for (int m = 0; m < models->childCount(); ++m) {
        QTreeWidgetItem* modelNode = models->child(m);
        for (int s = 0; s < modelNode->childCount(); ++s)
            ShowSymbol(*modelNode->child(s), *reinterpret_cast<TOMESymbol*>(DataOf(modelNode->child(s))), leaving);
    }
}

// --- Following changes ----------------------------------------------------------

void TClassTree::Apply(int kind, const ChangeNotice* note) {
    if (kind == kind::Refresh) {
        // A refresh is ignored, not deferred, while the run clock is running.
        if (!manager_.GetRunClock().IsRunning()) Rebuild();
        return;
    }
    // Item notices need an item and a built tree; otherwise they are dropped.
    if (note == nullptr || note->item == nullptr || topLevelItemCount() == 0) return;
    switch (kind) {
    // The notice kind decides which item type note->item is cast to.
    case kind::Class: return ClassChanged(note->operation, static_cast<TOMEClass&>(*note->item));
    case kind::Model: return ModelChanged(note->operation, static_cast<TOMEModel&>(*note->item));
    case kind::DataTemp: return DataTemplateChanged(note->operation, static_cast<TOMEDataTemp&>(*note->item));
    case kind::Symbol: return SymbolChanged(note->operation, static_cast<TOMESymbol&>(*note->item));
    default: return;
    }
}

void TClassTree::ClassChanged(std::uint8_t operation, TOMEClass& someClass) {
    QTreeWidgetItem* node = ClassNode(&someClass);
    if (operation == change::Added) {
        // A class that already has a node is not added twice, and a newly added node is expanded.
        if (node == nullptr) AddClassNode(someClass)->setExpanded(true);
    } else if (operation == change::Removed) {
        // Deleting a node also frees its subtree; when no node was found this is a no-op, since
        // deleting null does nothing.
        delete node;
    } else if (node != nullptr) {
        ShowClass(*node, someClass);
    }
}

void TClassTree::ModelChanged(std::uint8_t operation, TOMEModel& model) {
    QTreeWidgetItem* node = NodeOf(&model);
    if (operation == change::Removed) {
        delete node;
        return;
    }
    // Any notice for a model without a node, not only an added one, creates that node in its
    // class's Models section along with its symbols. A class without a node ends the handling
    // here.
    if (node == nullptr) {
        QTreeWidgetItem* models = Section(model.Class, class_section::Models);
        if (models == nullptr) return;
        node = MakeNode(models, ClassNodeKind::Model, AddressOf(&model), QString());
        FillSymbols(*node, model, nullptr, nullptr);
        models->setExpanded(true);
    }
    ShowModel(*node, model);
}

void TClassTree::DataTemplateChanged(std::uint8_t operation, TOMEDataTemp& dataTemplate) {
    // The notice's operation becomes the leaving or the arriving argument, with at most one of
    // them set.
    const TOMEDataTemp* leaving = operation == change::Removed ? &dataTemplate : nullptr;
    TOMEDataTemp* arriving = operation == change::Added ? &dataTemplate : nullptr;
    QTreeWidgetItem* section = Section(dataTemplate.Class, class_section::DataTemplates);
    if (section == nullptr) {
        // A template without its class node can only be removed.
        if (leaving != nullptr) delete NodeOf(&dataTemplate);
        return;
    }
    FillTemplates(*section, *dataTemplate.Class, leaving, arriving);
    if (operation == change::Added) section->setExpanded(true);
    // After the templates are refilled, every symbol of the class is relabelled, since a symbol's
    // text and colour come from its bound template.
    RetextSymbols(*dataTemplate.Class, leaving);
}

void TClassTree::SymbolChanged(std::uint8_t operation, TOMESymbol& symbol) {
    // A symbol is placed by finding the node of its model.
    QTreeWidgetItem* modelNode = symbol.Model != nullptr ? NodeOf(symbol.Model) : nullptr;
    if (modelNode == nullptr) {
        // Without a model node only a removal acts, deleting any stray symbol node.
        if (operation == change::Removed) delete NodeOf(&symbol);
        return;
    }
    // Operations other than adding or removing pass neither argument, so the refill only refreshes
    // the labels.
    FillSymbols(*modelNode, *symbol.Model, operation == change::Removed ? &symbol : nullptr,
                operation == change::Added ? &symbol : nullptr);
}

}  // namespace dorirav
