#pragma once
// The run library as a tree model: Runs, then one node per run, its
// "Objects" section (only when the run saved something), one node per object
// whose data the run saved (or "(deleted data)"), its "Saved Data" section
// and one node per saved value. What lies below a run is built only when the
// run is first expanded or searched, so a large library opens at once. The
// model follows the project's change notices node by node.

#include <QAbstractItemModel>
#include <memory>
#include <vector>

#include "model/abstract_object.h"

namespace dorirav {

class TOMEDObject;
class TOMEManager;
class TOMEParseLib;
class TOMEParseRes;
class TOMEValue;

class TRunLibraryModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    // The levels of the tree, from the root.
    enum class NodeKind { Root, Run, Objects, Object, SavedData, Value };

    TRunLibraryModel(TOMEManager& manager, QObject* parent);
    ~TRunLibraryModel() override;

    // Builds the root and a node per run, nothing below the runs yet.
    void Rebuild();
    // Follows one change notice (none for kinds without an item).
    void Apply(int kind, const ChangeNotice* note);

    NodeKind KindOf(const QModelIndex& index) const;
    // The run of a run node, the object of an object node (null for the
    // deleted data), the saved value of a value node; null otherwise.
    TOMEParseLib* RunOf(const QModelIndex& index) const;
    TOMEDObject* ObjectOf(const QModelIndex& index) const;
    TOMEParseRes* SavedValueOf(const QModelIndex& index) const;
    TOMEValue* ValueOf(const QModelIndex& index) const;

    QModelIndex RootIndex() const;
    QModelIndex IndexOfRun(const TOMEParseLib* run) const;
    // Every saved value of the library, loaded or not: how big a full
    // expansion would be.
    int SavedValueCount() const;
    // Builds what lies below the run now.
    void Load(const QModelIndex& run);
    // The first node after `after` in depth-first order (from the top when
    // invalid) whose caption contains `text`, ignoring case; runs are loaded
    // on the way. Invalid when none.
    QModelIndex FindAfter(const QModelIndex& after, const QString& text);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

signals:
    // The nodes below a loaded run were built again (after data was deleted).
    void RunReloaded(const QModelIndex& run);

private:
    struct Node;

    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const Node* node) const;
    static int RowOf(const Node* node);
    QString CaptionOf(const Node& node) const;
    Node* RunNode(const TOMEAbstractObject* run) const;
    // Builds the sections, objects and values below a run node.
    void Fill(Node& run);
    Node& AddChild(Node& parent, int row, NodeKind kind, TOMEAbstractObject* item);
    void RemoveNode(Node& node);
    void Changed(Node& node);
    // Every node in the loaded runs that shows `item`.
    std::vector<Node*> NodesOf(const TOMEAbstractObject* item) const;
    void SavedValueAdded(TOMEParseRes& saved);
    void SavedValueRemoved(const TOMEAbstractObject* saved);
    void Reload(Node& run);
    void ReloadRunsWithDeletedData();

    TOMEManager& manager_;
    std::unique_ptr<Node> root_;
};

}  // namespace dorirav
