/*
 * Edits one AnnotationLook: Preset copies a look into the controls and Look reads them back into a
 * new one. Text, alignment and background style live only in their widgets. The font and colour
 * are held in font_ and colour_, and are set only through ChooseFont and ChooseColour, so the
 * sample label and colour button always show the held values. The alignment groups store Qt
 * alignment flags as button ids, so the checked ids can be OR'd straight into one alignment.
 */
#include "ui/system/annotation_dialog.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dorirav {

namespace {

// A group of radio buttons in a row, each carrying its alignment flag as id.
QGroupBox* AlignmentBox(const QString& title, QButtonGroup& group,
                        std::initializer_list<std::pair<const char*, Qt::AlignmentFlag>> choices) {
    // The box and its row take ownership of the buttons; the group only tracks them and, being
    // exclusive by default, keeps at most one checked.
    auto* box = new QGroupBox(title);
    auto* row = new QHBoxLayout(box);
    for (const auto& [caption, flag] : choices) {
        auto* button = new QRadioButton(QString::fromUtf8(caption));
        group.addButton(button, static_cast<int>(flag));
        row->addWidget(button);
    }
    return box;
}

// Checks the first button whose flag is set in `alignment`, or else the group's first button, so
// each group always has one checked and Look never sees the -1 id of an empty group. For example
// AlignHCenter | AlignBottom checks Centre and Bottom, and a look with no vertical flag gets Top.
void Check(QButtonGroup& group, Qt::Alignment alignment) {
    for (QAbstractButton* button : group.buttons())
        if (alignment.testFlag(static_cast<Qt::AlignmentFlag>(group.id(button)))) {
            button->setChecked(true);
            return;
        }
    group.buttons().constFirst()->setChecked(true);
}

}  // namespace

TfrmTextAnnotationPropertiesDlg::TfrmTextAnnotationPropertiesDlg(QWidget* parent)
    : QDialog(parent),
      textBox_(new QLineEdit),
      sample_(new QLabel(QStringLiteral("AaBbCc"))),
      horizontal_(new QButtonGroup(this)),
      vertical_(new QButtonGroup(this)),
      styleBox_(new QComboBox),
      colourButton_(new QPushButton) {
    setWindowTitle(QStringLiteral("Text Annotation Properties"));
    auto* layout = new QVBoxLayout(this);

    auto* textRow = new QFormLayout;
    textRow->addRow(QStringLiteral("&Text:"), textBox_);
    layout->addLayout(textRow);

    auto* fontBox = new QGroupBox(QStringLiteral("Font"));
    auto* fontRow = new QHBoxLayout(fontBox);
    sample_->setMinimumSize(140, 40);
    sample_->setFrameShape(QFrame::StyledPanel);
    sample_->setAlignment(Qt::AlignCenter);
    auto* selectFont = new QPushButton(QStringLiteral("&Select..."));
    connect(selectFont, &QPushButton::clicked, this, &TfrmTextAnnotationPropertiesDlg::SelectFont);
    fontRow->addWidget(sample_, 1);
    fontRow->addWidget(selectFont);
    layout->addWidget(fontBox);

    layout->addWidget(AlignmentBox(QStringLiteral("Horizontal Alignment"), *horizontal_,
                                   {{"&Left", Qt::AlignLeft}, {"C&entre", Qt::AlignHCenter}, {"&Right ", Qt::AlignRight}}));
    layout->addWidget(AlignmentBox(QStringLiteral("Vertical Alignment"), *vertical_,
                                   {{"&Top", Qt::AlignTop}, {"&Middle", Qt::AlignVCenter}, {"&Bottom", Qt::AlignBottom}}));

    auto* background = new QGroupBox(QStringLiteral("Background"));
    auto* backgroundRows = new QFormLayout(background);
    styleBox_->addItems({QStringLiteral("Solid"), QStringLiteral("Clear")});
    backgroundRows->addRow(QStringLiteral("Style:"), styleBox_);
    connect(colourButton_, &QPushButton::clicked, this, &TfrmTextAnnotationPropertiesDlg::SelectColour);
    backgroundRows->addRow(QStringLiteral("Colour:"), colourButton_);
    layout->addWidget(background);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Keeps OK in step with typing, so an empty text can never be accepted from the keyboard.
    connect(textBox_, &QLineEdit::textChanged, this,
            [this](const QString& text) { okButton_->setEnabled(!text.isEmpty()); });
    // Starting from a default-constructed look gives every control a value even if Preset is never
    // called.
    Preset(AnnotationLook());
}

void TfrmTextAnnotationPropertiesDlg::Preset(const AnnotationLook& look) {
    textBox_->setText(look.text);
    // Set directly as well, because setText with the box's current text emits no textChanged and
    // OK would keep its old state.
    okButton_->setEnabled(!look.text.isEmpty());
    ChooseFont(look.font);
    Check(*horizontal_, look.alignment);
    Check(*vertical_, look.alignment);
    // Index 0 is Solid and 1 is Clear, the order the items were added; Look reads back the same
    // mapping.
    styleBox_->setCurrentIndex(look.solid ? 0 : 1);
    ChooseColour(look.colour);
    textBox_->selectAll();
    textBox_->setFocus();
}

AnnotationLook TfrmTextAnnotationPropertiesDlg::Look() const {
    AnnotationLook look;
    look.text = textBox_->text();
    look.font = font_;
    // Horizontal and vertical flags use separate bits, so OR'ing the two checked ids rebuilds the
    // alignment: Centre (0x4) with Bottom (0x40) gives 0x44.
    look.alignment = static_cast<Qt::Alignment>(horizontal_->checkedId() | vertical_->checkedId());
    look.solid = styleBox_->currentIndex() == 0;
    look.colour = colour_;
    return look;
}

void TfrmTextAnnotationPropertiesDlg::ChooseFont(const QFont& font) {
    font_ = font;
    sample_->setFont(font_);
}

void TfrmTextAnnotationPropertiesDlg::ChooseColour(const QColor& colour) {
    colour_ = colour;
    ShowColour();
}

void TfrmTextAnnotationPropertiesDlg::ShowColour() {
    QPixmap swatch(32, 14);
    swatch.fill(colour_);
    colourButton_->setIcon(QIcon(swatch));
    colourButton_->setText(colour_.name());
}

void TfrmTextAnnotationPropertiesDlg::SelectFont() {
    bool chosen = false;
    // `chosen` stays false when the picker is cancelled, leaving the held font unchanged.
    const QFont font = QFontDialog::getFont(&chosen, font_, this);
    if (chosen) ChooseFont(font);
}

void TfrmTextAnnotationPropertiesDlg::SelectColour() {
    // A cancelled colour picker returns an invalid colour, which is ignored.
    const QColor colour = QColorDialog::getColor(colour_, this);
    if (colour.isValid()) ChooseColour(colour);
}

}  // namespace dorirav
