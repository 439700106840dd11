#pragma once
// The tree of the class information view: every class in ascending id with
// a "Data Templates" and a "Models" section, the templates sorted by data
// type and name, and under each model its symbols with the templates they
// are bound to. The tree follows the project's change notices branch by
// branch.

#include <QTreeWidget>
#include <cstdint>
#include <vector>

#include "model/abstract_object.h"

namespace dorirav {

class TOMEClass;
class TOMEDataTemp;
class TOMEManager;
class TOMEModel;
class TOMESymbol;

// The data word of the root and section nodes; item nodes carry the item's
// address.
namespace class_section {
inline constexpr std::intptr_t Root = -1;
inline constexpr std::intptr_t DataTemplates = -2;
inline constexpr std::intptr_t Models = -3;
}  // namespace class_section

enum class ClassNodeKind { Root, Class, DataTemplates, Models, DataTemplate, Model, Symbol };

class TClassTree final : public QTreeWidget {
    Q_OBJECT

public:
    TClassTree(TOMEManager& manager, QWidget* parent);

    // Builds the whole tree anew, keeping the selected and the top node by
    // position.
    void Rebuild();
    // Follows one change notice (`note` is null for kinds without an item).
    void Apply(int kind, const ChangeNotice* note);

    static ClassNodeKind KindOf(const QTreeWidgetItem* node);
    // The item of a node of the matching kind; null for other nodes.
    static TOMEClass* ClassOf(const QTreeWidgetItem* node);
    static TOMEModel* ModelOf(const QTreeWidgetItem* node);
    static TOMEDataTemp* DataTemplateOf(const QTreeWidgetItem* node);
    // The class a node belongs to: the class node itself or its ancestor.
    static TOMEClass* OwningClassOf(const QTreeWidgetItem* node);

    QTreeWidgetItem* ClassNode(const TOMEClass* someClass) const;
    // The node that carries `item`, searched through the whole tree.
    QTreeWidgetItem* NodeOf(const void* item) const;
    // The hover text of a node; empty for the root and sections.
    static QString HintOf(const QTreeWidgetItem* node);

private:
    QTreeWidgetItem* AddClassNode(TOMEClass& someClass);
    // Refill a section from the item lists. A notice of an added item comes
    // before the item joins its owner's list, and one of a removed item
    // while it may still be there: `arriving` and `leaving` correct for that.
    void FillTemplates(QTreeWidgetItem& section, const TOMEClass& someClass, const TOMEDataTemp* leaving,
                       TOMEDataTemp* arriving);
    void FillSymbols(QTreeWidgetItem& modelNode, const TOMEModel& model, const TOMESymbol* leaving,
                     TOMESymbol* arriving);
    // After a section was refilled: the current node stays current when it
    // was kept, else `fallback` becomes current; `dropped` nodes are freed.
    void KeepCurrent(QTreeWidgetItem* current, std::vector<QTreeWidgetItem*>& dropped, QTreeWidgetItem& fallback);
    void RetextSymbols(const TOMEClass& someClass, const TOMEDataTemp* leaving);
    void ShowClass(QTreeWidgetItem& node, const TOMEClass& someClass);
    QTreeWidgetItem* Section(const TOMEClass* someClass, std::intptr_t section) const;

    void ClassChanged(std::uint8_t operation, TOMEClass& someClass);
    void ModelChanged(std::uint8_t operation, TOMEModel& model);
    void DataTemplateChanged(std::uint8_t operation, TOMEDataTemp& dataTemplate);
    void SymbolChanged(std::uint8_t operation, TOMESymbol& symbol);

    TOMEManager& manager_;
};

}  // namespace dorirav
