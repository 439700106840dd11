#pragma once
// "Values To Save During Run": which data a run copies into its run library
// entry, and when. A template entry saves that data of every object of its
// class, an instance entry the data of one object. The dialog edits a
// working list of entries that becomes the project's configuration on OK.

#include <QDialog>
#include <memory>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dorirav {

class TOMEManager;
class TOMESaveValue;

class TfrmSaveRunValuesDlg : public QDialog {
    Q_OBJECT

public:
    // The tree's nodes.
    enum class NodeKind { TemplatesRoot, Class, Template, InstancesRoot, Object, Instance };

    TfrmSaveRunValuesDlg(TOMEManager& manager, QWidget* parent);
    ~TfrmSaveRunValuesDlg() override;

    const std::vector<std::unique_ptr<TOMESaveValue>>& Working() const { return working_; }
    QTreeWidget* Tree() const { return TreeAvailableValues; }
    QListWidget* SelectedList() const { return ListBoxSelectedValues; }
    QTreeWidgetItem* TemplatesRoot() const;
    QTreeWidgetItem* InstancesRoot() const;
    // The tree node an entry stands for; null when the tree has none.
    QTreeWidgetItem* NodeOf(const TOMESaveValue& entry) const;
    // The save time the radio group shows; -1 when it shows none.
    int ShownSaveWhen() const;
    // Every selected entry takes the save time.
    void ChooseSaveWhen(int saveWhen);
    void RemoveSelected();
    void LocateSelected();

    void accept() override;

private:
    void Build();
    void LoadConfiguration();
    void NodeChanged(QTreeWidgetItem* node);
    // Adds or removes the working entry of a template or instance node as
    // its check says.
    void Follow(QTreeWidgetItem* leaf);
    void CheckFromChildren(QTreeWidgetItem* parent);
    void ShowSaveWhen(int saveWhen);
    void ListSelectionChanged();
    void UpdateButtons();
    int WorkingIndexOf(const QTreeWidgetItem* leaf) const;

    TOMEManager& manager_;
    std::vector<std::unique_ptr<TOMESaveValue>> working_;
    bool handling_ = false;
    QGroupBox* SaveWhenRG;
    QButtonGroup* saveWhenButtons_;
    QTreeWidget* TreeAvailableValues;
    QListWidget* ListBoxSelectedValues;
    QPushButton* removeButton_;
    QPushButton* locateButton_;
};

}  // namespace dorirav
