#pragma once
// "Object Properties": an object's name, description, class, parent and
// model. The selectors keep the hierarchy sound: a parent with a model takes
// no children, and an object with children runs no model.

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dorirav {

class TOMEClass;
class TOMEDObject;
class TOMEManager;
class TOMEModel;

class TfrmObjectPropertiesDlg : public QDialog {
    Q_OBJECT

public:
    // What the dialog's buttons do beyond itself: "New..." makes a class
    // (null when cancelled), "Show data tree" shows the edited object's data.
    struct Actions {
        std::function<TOMEClass*()> newClass;
        std::function<void(TOMEDObject&)> showDataTree;
    };

    TfrmObjectPropertiesDlg(TOMEManager& manager, Actions actions, QWidget* parent);

    // For a new object: `objectClass` and `parent` may be null.
    void PresetNew(const std::string& name, TOMEClass* objectClass, TOMEDObject* parent);
    // For an existing object: its class and parent cannot be changed here.
    void PresetEdit(TOMEDObject& object);

    std::string Name() const;
    std::string Description() const;
    TOMEClass* ChosenClass() const;
    TOMEDObject* ChosenParent() const;
    TOMEModel* ChosenModel() const;

    bool OkEnabled() const;
    QLineEdit* NameBox() const { return nameBox_; }
    QComboBox* ClassBox() const { return classBox_; }
    QComboBox* ParentBox() const { return parentBox_; }
    QComboBox* ModelBox() const { return modelBox_; }
    QPushButton* NewClassButton() const { return newClassButton_; }
    QPushButton* DataTreeButton() const { return dataTreeButton_; }

private:
    void Preset(const std::string& name, const std::string& description, TOMEClass* objectClass,
                TOMEDObject* parent, TOMEModel* model);
    void FillClassCombo(TOMEClass* selected);
    void FillModelCombo(TOMEModel* selected);
    void FillObjectCombo(TOMEDObject* selected);
    void ClassChosen();
    void ParentChosen(int index);
    void ModelChosen(int index);
    void NewClass();
    void UpdateOk();

    TOMEManager& manager_;
    Actions actions_;
    TOMEDObject* editing_ = nullptr;
    bool filling_ = false;
    QLineEdit* nameBox_;
    QPlainTextEdit* descriptionBox_;
    QComboBox* classBox_;
    QPushButton* newClassButton_;
    QComboBox* parentBox_;
    QComboBox* modelBox_;
    QPushButton* dataTreeButton_;
    QPushButton* okButton_;
};

}  // namespace dorirav
