#pragma once
// "Model Properties": the name and description of a model. OK is enabled
// only for a trimmed name that no other model of its class has.

#include <QDialog>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dorirav {

class TOMEManager;
class TOMEModel;

class TfrmModelPropertiesDlg : public QDialog {
    Q_OBJECT

public:
    TfrmModelPropertiesDlg(TOMEManager& manager, QWidget* parent);

    // `model` is the model being edited or added (its class decides which
    // names clash).
    void Preset(const std::string& name, const std::string& description, const TOMEModel& model);

    // The name without surrounding blanks.
    std::string Name() const;
    std::string Description() const;

    bool OkEnabled() const;
    QLineEdit* NameBox() const { return nameBox_; }
    QPlainTextEdit* DescriptionBox() const { return descriptionBox_; }

private:
    void UpdateOk();

    TOMEManager& manager_;
    const TOMEModel* model_ = nullptr;
    QLineEdit* nameBox_;
    QPlainTextEdit* descriptionBox_;
    QPushButton* okButton_;
};

}  // namespace dorirav
