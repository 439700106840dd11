/*
 * Edits one data template in two tabs: General for the names, description and data type, and
 * Defaults for precision, size/type and default view. Preset records the template that UpdateOk
 * checks against, and no edit can enable OK until it has run. WriteTo copies the choices back
 * through the template's setters and leaves fields whose group has no checked button as they were.
 * The echoing_ flag lets the two Link boxes copy one name into the other without the copy echoing
 * back.
 */
#include "ui/structure/data_template_properties_dialog.h"

#include <algorithm>

#include <QButtonGroup>
#include <QScopedValueRollback>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "model/items_class.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/structure/make_identifier.h"

namespace dorirav {

namespace {

// DefaultValueType of the "Size/Type" choices.
constexpr int kScalar = 1;
constexpr int kMatrix = 2;
constexpr int kTemporal = 6;

// The largest matrix side the defaults may ask for.
constexpr int kMaxDefaultSide = 65535;

// A caption and the button id it maps to. The ids are the stored values, so checkedId reads a
// value straight back.
struct Choice {
    const char* caption;
    int id;
};

// A group box of radio buttons whose ids are the given values, laid out in
// `columns` columns.
QButtonGroup* AddChoices(QGroupBox& box, std::initializer_list<Choice> choices, int columns) {
    auto* group = new QButtonGroup(&box);
    auto* layout = new QGridLayout(&box);
    int index = 0;
    for (const Choice& choice : choices) {
        auto* button = new QRadioButton(QString::fromUtf8(choice.caption), &box);
        group->addButton(button, choice.id);
        // Buttons fill the rows left to right. Four choices in two columns land at (0,0), (0,1),
        // (1,0) and (1,1); with one column, each choice takes its own row.
        layout->addWidget(button, index / columns, index % columns);
        ++index;
    }
    return group;
}

void Check(QButtonGroup& group, int id) {
    // An id with no button leaves the group's checked button as it was.
    if (QAbstractButton* button = group.button(id)) button->setChecked(true);
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TfrmDataTemplatePropertiesDlg::TfrmDataTemplatePropertiesDlg(TOMEManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setWindowTitle(tr("Data Template Properties"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->addTab(MakeGeneralPage(), tr("General"));
    pages_->addTab(MakeDefaultsPage(), tr("Defaults"));
    layout->addWidget(pages_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so that UpdateOk can enable and disable OK.
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pages_->setCurrentIndex(0);
    nameBox_->setFocus();
}

QWidget* TfrmDataTemplatePropertiesDlg::MakeGeneralPage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);

    symbolBox_ = new QLineEdit(page);
    // The dialog's eventFilter screens each key typed into the symbol box.
    symbolBox_->installEventFilter(this);
    symbolLink_ = new QCheckBox(tr("Link"), page);
    symbolLink_->setToolTip(
        tr("When ticked, this causes changes to the Data Template Name to be echoed in the Model Symbol Name"));
    nameBox_ = new QLineEdit(page);
    nameLink_ = new QCheckBox(tr("Link"), page);
    nameLink_->setToolTip(
        tr("When ticked, this causes changes to the Model Symbol Name to be echoed in the Data Template Name"));
    descriptionBox_ = new QPlainTextEdit(page);

    layout->addWidget(new QLabel(tr("Model Symbol Name"), page), 0, 0);
    layout->addWidget(symbolBox_, 0, 1);
    layout->addWidget(symbolLink_, 0, 2);
    layout->addWidget(new QLabel(tr("Name"), page), 1, 0);
    layout->addWidget(nameBox_, 1, 1);
    layout->addWidget(nameLink_, 1, 2);
    layout->addWidget(new QLabel(tr("Description"), page), 2, 0);
    layout->addWidget(descriptionBox_, 2, 1, 1, 2);

    auto* dataType = new QGroupBox(tr("Data Type"), page);
    dataTypeGroup_ = AddChoices(*dataType,
                                {{"Input", datatype::Input},
                                 {"Output", datatype::Output},
                                 {"Input/Output", datatype::InputOutput},
                                 {"Local", datatype::Local}},
                                2);
    layout->addWidget(dataType, 3, 0, 1, 3);

    connect(nameBox_, &QLineEdit::textChanged, this, &TfrmDataTemplatePropertiesDlg::NameEdited);
    connect(symbolBox_, &QLineEdit::textChanged, this, &TfrmDataTemplatePropertiesDlg::SymbolEdited);
    return page;
}

QWidget* TfrmDataTemplatePropertiesDlg::MakeDefaultsPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);

    auto* precision = new QGroupBox(tr("Precision"), page);
    precisionGroup_ = AddChoices(
        *precision, {{"Byte", VP_BYTE}, {"Integer", VP_INTEGER}, {"Single", VP_SINGLE}, {"Double", VP_DOUBLE}}, 1);
    layout->addWidget(precision);

    auto* sizeType = new QGroupBox(tr("Size/Type"), page);
    sizeTypeGroup_ = AddChoices(*sizeType, {{"Scalar", kScalar}, {"Temporal", kTemporal}, {"Matrix", kMatrix}}, 1);
    // AddChoices gave the box a grid layout, and the three choices fill rows 0 to 2 in one column,
    // so the width and height rows go at 3 and 4.
    auto* sizeLayout = static_cast<QGridLayout*>(sizeType->layout());
    widthBox_ = new QSpinBox(sizeType);
    heightBox_ = new QSpinBox(sizeType);
    for (QSpinBox* box : {widthBox_, heightBox_}) box->setRange(1, kMaxDefaultSide);
    sizeLayout->addWidget(new QLabel(tr("Width"), sizeType), 3, 0);
    sizeLayout->addWidget(widthBox_, 3, 1);
    sizeLayout->addWidget(new QLabel(tr("Height"), sizeType), 4, 0);
    sizeLayout->addWidget(heightBox_, 4, 1);
    layout->addWidget(sizeType);

    auto* defaultView = new QGroupBox(tr("Default View"), page);
    defaultViewGroup_ = AddChoices(*defaultView,
                                   {{"Numeric", defaultview::Numeric},
                                    {"Graph", defaultview::Graph},
                                    {"Raster", defaultview::Map}},
                                   1);
    layout->addWidget(defaultView);

    // idToggled fires for the button being unchecked as well as the one being checked.
    // UpdateSizeBoxes reads checkedId, so either call leaves the boxes right.
    connect(sizeTypeGroup_, &QButtonGroup::idToggled, this, &TfrmDataTemplatePropertiesDlg::UpdateSizeBoxes);
    return page;
}

void TfrmDataTemplatePropertiesDlg::Preset(const TOMEDataTemp& dataTemplate) {
    dataTemplate_ = &dataTemplate;
    // echoing_ stays true for all of Preset, so loading the two names copies neither one into the
    // other.
    const QScopedValueRollback<bool> quiet(echoing_, true);
    nameLink_->setChecked(false);
    symbolLink_->setChecked(false);
    symbolBox_->setText(Text(dataTemplate.Name));
    nameBox_->setText(Text(dataTemplate.DisplayName));
    // Name Link is ticked when the symbol equals MakeIdentifier of the display name. Symbol Link
    // is ticked when the two names are equal or Name Link is ticked.
    nameLink_->setChecked(dataTemplate.Name == MakeIdentifier(dataTemplate.DisplayName));
    symbolLink_->setChecked(dataTemplate.Name == dataTemplate.DisplayName || nameLink_->isChecked());
    descriptionBox_->setPlainText(Text(dataTemplate.Description));
    Check(*dataTypeGroup_, dataTemplate.DataType);
    Check(*precisionGroup_, dataTemplate.Precision);
    Check(*sizeTypeGroup_, dataTemplate.DefaultValueType);
    widthBox_->setValue(dataTemplate.DefaultWidth);
    heightBox_->setValue(dataTemplate.DefaultHeight);
    Check(*defaultViewGroup_, manager_.GetDefaultView(dataTemplate));
    // Checking a size/type button fires idToggled only when the checked button changes. So the
    // size boxes and OK are set again here, once every field is loaded.
    UpdateSizeBoxes();
    UpdateOk();
}

void TfrmDataTemplatePropertiesDlg::WriteTo(TOMEDataTemp& dataTemplate) const {
    dataTemplate.SetDisplayName(DisplayName());
    // checkedId is -1 when no button is checked, and the template's value is then left unchanged.
    if (dataTypeGroup_->checkedId() >= 0)
        dataTemplate.SetDataType(static_cast<std::uint8_t>(dataTypeGroup_->checkedId()));
    dataTemplate.SetDescription(descriptionBox_->toPlainText().toStdString());
    if (precisionGroup_->checkedId() >= 0)
        dataTemplate.SetPrecision(static_cast<std::uint8_t>(precisionGroup_->checkedId()));
    if (sizeTypeGroup_->checkedId() >= 0) dataTemplate.SetDefaultValueType(sizeTypeGroup_->checkedId());
    // Width and height are written whatever the size/type, even while their boxes are disabled.
    dataTemplate.SetDefaultWidth(widthBox_->value());
    dataTemplate.SetDefaultHeight(heightBox_->value());
}

std::string TfrmDataTemplatePropertiesDlg::Symbol() const { return symbolBox_->text().trimmed().toStdString(); }

std::string TfrmDataTemplatePropertiesDlg::DisplayName() const { return nameBox_->text().trimmed().toStdString(); }

// Falls back to 0 when no default view is checked.
int TfrmDataTemplatePropertiesDlg::DefaultView() const { return std::max(0, defaultViewGroup_->checkedId()); }

bool TfrmDataTemplatePropertiesDlg::OkEnabled() const { return okButton_->isEnabled(); }

void TfrmDataTemplatePropertiesDlg::NameEdited() {
    // echoing_ stops a loop: the symbol set here fires SymbolEdited, which with Name Link ticked
    // would write back into this box. The rollback clears the flag on leaving.
    if (!echoing_ && symbolLink_->isChecked()) {
        const QScopedValueRollback<bool> quiet(echoing_, true);
        symbolBox_->setText(Text(MakeIdentifier(nameBox_->text().toStdString())));
    }
    UpdateOk();
}

void TfrmDataTemplatePropertiesDlg::SymbolEdited() {
    if (!echoing_ && nameLink_->isChecked()) {
        const QScopedValueRollback<bool> quiet(echoing_, true);
        // The symbol is copied as typed, neither trimmed nor converted.
        nameBox_->setText(symbolBox_->text());
    }
    UpdateOk();
}

void TfrmDataTemplatePropertiesDlg::UpdateSizeBoxes() {
    const bool matrix = sizeTypeGroup_->checkedId() == kMatrix;
    widthBox_->setEnabled(matrix);
    heightBox_->setEnabled(matrix);
}

void TfrmDataTemplatePropertiesDlg::UpdateOk() {
    // A symbol that is not an identifier (it can be pasted, or left by
    // deleting a leading letter) would become a name no model can use.
    const std::string symbol = Symbol();
    const std::string name = DisplayName();
    // OK needs a preset template, a non-empty trimmed display name, and a trimmed symbol that
    // IsIdentifier accepts. It also needs the manager to confirm the pair is unique within the
    // template's class, with this template itself excluded.
    okButton_->setEnabled(dataTemplate_ != nullptr && !name.empty() && IsIdentifier(symbol) &&
                          manager_.IsDataTempNameUnique(symbol, name, dataTemplate_->Class, dataTemplate_));
}

bool TfrmDataTemplatePropertiesDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the symbol box are screened; every other event goes to the base filter.
    if (watched != symbolBox_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Keys that carry no single printable character, such as Backspace, Delete and the arrows,
    // pass through unscreened.
    if (text.size() != 1 || !text.at(0).isPrint()) return false;
    const char16_t c = text.at(0).unicode();
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    const bool laterCharacter = (c >= u'0' && c <= u'9') || c == u'_';
    // A selection that starts at 0 is replaced by the typed character, so it counts as the start
    // too.
    const bool atStart = symbolBox_->cursorPosition() == 0 ||
                         (symbolBox_->hasSelectedText() && symbolBox_->selectionStart() == 0);
    const bool accepted = letter || (laterCharacter && !atStart);
    // Returning true swallows the key. Letters are always taken, but digits and underscores only
    // past the start, so typing 7 into an empty box is refused while typing 7 after a is taken.
    // Any other printable character, non-ASCII letters included, is refused.
    return !accepted;
}

}  // namespace dorirav
