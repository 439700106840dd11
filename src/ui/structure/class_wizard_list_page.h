#pragma once
// A page of the class wizard that collects pending items in a list: the last
// entry stands for a new item, whose name (and, for data templates, data
// type) is typed and then added; a pending item can be removed again.

#include <QString>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace dorirav {

class HostServices;

class TClassWizardListPage final : public QWidget {
    Q_OBJECT

public:
    struct Behaviour {
        QString newEntryText;     // the last entry, " < .. Create new ... .. > "
        QString defaultName;      // the name box when the last entry is chosen
        QString removeQuestion;
        bool withDataType = false;
        // Whether a trimmed name may be added.
        std::function<bool(const QString& name)> canAdd;
        // Adds a pending item; answers the text of its list entry.
        std::function<QString(const QString& name, int dataType)> add;
        // The name and data type of the pending item at a row.
        std::function<std::pair<QString, int>(int row)> describe;
        std::function<void(int row)> remove;
    };

    TClassWizardListPage(const QStringList& texts, Behaviour behaviour, HostServices& host, QWidget* parent);

    // Shows what belongs to the selected entry again.
    void ApplySelection();

    QListWidget* List() const { return list_; }
    QLineEdit* NameBox() const { return nameBox_; }
    QButtonGroup* DataTypeGroup() const { return dataTypes_; }
    QPushButton* AddButton() const { return addButton_; }
    QPushButton* RemoveButton() const { return removeButton_; }

private:
    bool NewEntrySelected() const;
    void Add();
    void Remove();
    void UpdateButtons();

    Behaviour behaviour_;
    HostServices& host_;
    QListWidget* list_;
    QLineEdit* nameBox_;
    QButtonGroup* dataTypes_ = nullptr;
    QWidget* dataTypeBox_ = nullptr;
    QPushButton* addButton_;
    QPushButton* removeButton_;
};

}  // namespace dorirav
