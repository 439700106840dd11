#pragma once
// "Links (Edit, Add, Delete)": the links from one object to another. The
// person picks the source object and, by relationship (sibling, child or
// parent), the destination object, then drags a source data instance onto
// a destination data instance to link them at the chosen percentage. The
// links between the two objects are listed for editing and deleting. Links
// are stored the moment they are made or deleted; Close ends the dialog.

#include <QDialog>
#include <QListWidget>
#include <functional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace dorirav {

class HostServices;
class TOMEDataInst;
class TOMEDataLink;
class TOMEDObject;
class TOMEManager;
class TPercentageChoice;

// A list that takes data instances dragged from another list, but only over
// an item that `accepts`.
class TLinkTargetList final : public QListWidget {
    Q_OBJECT

public:
    TLinkTargetList(QListWidget& source, QWidget* parent = nullptr);

    std::function<bool(QListWidgetItem* target)> accepts;
    std::function<void(QListWidgetItem* target)> dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QListWidgetItem* TargetOf(QDropEvent& event) const;

    QListWidget& source_;
};

class TfrmEditLinksDlg final : public QDialog {
    Q_OBJECT

public:
    TfrmEditLinksDlg(TOMEManager& manager, HostServices& host, QWidget* parent = nullptr);

    // The objects, the data to preselect on either side and the link to
    // select; any may be null. Makes the link at once when both data are
    // given, or when each side has a single instance and no link exists.
    void Prepare(TOMEDObject* source, TOMEDObject* destination, TOMEDataInst* sourceData, TOMEDataLink* link,
                 TOMEDataInst* destinationData);

    TOMEDObject* SourceObject() const { return source_; }
    TOMEDObject* DestinationObject() const { return destination_; }
    // Links the two instances at the chosen percentage; false, after saying
    // why, when the link cannot be made.
    bool Establish(TOMEDataInst* sourceData, TOMEDataInst* destinationData);
    void DeleteSelectedLinks();
    void EditCurrentLink();

    QComboBox* SourceBox() const { return sourceBox_; }
    QComboBox* DestinationBox() const { return destinationBox_; }
    QListWidget* SourceList() const { return sourceList_; }
    QListWidget* DestinationList() const { return destinationList_; }
    QListWidget* LinkList() const { return linkList_; }
    QRadioButton* SiblingButton() const { return sibling_; }
    QRadioButton* ChildButton() const { return child_; }
    QRadioButton* ParentButton() const { return parent_; }
    TPercentageChoice* Choice() const { return choice_; }
    QPlainTextEdit* CommentBox() const { return comment_; }
    QPushButton* DeleteButton() const { return deleteButton_; }
    QPushButton* EditButton() const { return editButton_; }

    static TOMEDataInst* InstanceOf(const QListWidgetItem* item);
    static TOMEDataLink* LinkOf(const QListWidgetItem* item);

private:
    void SourceChanged();
    void DestinationChanged();
    void RefreshLists();
    void UpdateLinkButtons();
    void AddLinkEntry(TOMEDataLink& link);
    void ChooseRelationship(TOMEDObject* source, TOMEDObject* destination);
    bool eventFilter(QObject* watched, QEvent* event) override;

    TOMEManager& manager_;
    HostServices& host_;
    TOMEDObject* source_ = nullptr;
    TOMEDObject* destination_ = nullptr;
    TOMEDObject* presetDestination_ = nullptr;
    bool preparing_ = false;
    QComboBox* sourceBox_;
    QComboBox* destinationBox_;
    QListWidget* sourceList_;
    TLinkTargetList* destinationList_;
    QListWidget* linkList_;
    QRadioButton* sibling_;
    QRadioButton* child_;
    QRadioButton* parent_;
    TPercentageChoice* choice_;
    QPlainTextEdit* comment_;
    QPushButton* deleteButton_;
    QPushButton* editButton_;
};

}  // namespace dorirav
