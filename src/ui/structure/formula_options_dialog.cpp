/*
 * A dialog that edits a copy of the lexer's font and per-style looks, leaving the lexer untouched
 * until Apply is called. The constructor copies every style's look into looks_ and lists the style
 * descriptions in the same order, so a list row is also a style number. Choosing a row shows that
 * style's look in the colour button and check boxes, and toggling a box or picking a colour writes
 * straight back into looks_. Apply sets the chosen family and size as the base font and hands
 * every look back to the lexer.
 */
#include "ui/structure/formula_options_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace dorirav {

TfrmFormulaOptionsDlg::TfrmFormulaOptionsDlg(const TVidaDLexer& lexer, QWidget* parent)
    : QDialog(parent),
      styleList_(new QListWidget),
      colourButton_(new QPushButton),
      boldBox_(new QCheckBox(tr("&Bold"))),
      italicBox_(new QCheckBox(tr("&Italic"))),
      fontBox_(new QFontComboBox),
      sizeBox_(new QSpinBox) {
    setWindowTitle(tr("Editor Options"));
    // Rows are added in style order, so a row index equals its style number; CurrentStyle and
    // ShowStyle rely on this.
    for (int style = 0; style < vidad_style::Count; ++style) {
        looks_[static_cast<std::size_t>(style)] = lexer.Look(style);
        styleList_->addItem(lexer.description(style));
    }
    fontBox_->setCurrentFont(lexer.BaseFont());
    // setValue keeps a lexer font size outside 6 to 72 points within that range.
    sizeBox_->setRange(6, 72);
    sizeBox_->setValue(lexer.BaseFont().pointSize());

    auto* fontGroup = new QGroupBox(tr("Font"));
    auto* fontLayout = new QFormLayout(fontGroup);
    fontLayout->addRow(tr("&Family:"), fontBox_);
    fontLayout->addRow(tr("&Size:"), sizeBox_);

    auto* lookGroup = new QGroupBox(tr("Highlighting"));
    auto* lookLayout = new QHBoxLayout(lookGroup);
    auto* lookFields = new QVBoxLayout;
    lookFields->addWidget(colourButton_);
    lookFields->addWidget(boldBox_);
    lookFields->addWidget(italicBox_);
    lookFields->addStretch();
    lookLayout->addWidget(styleList_);
    lookLayout->addLayout(lookFields);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fontGroup);
    layout->addWidget(lookGroup);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(styleList_, &QListWidget::currentRowChanged, this, &TfrmFormulaOptionsDlg::ShowStyle);
    connect(colourButton_, &QPushButton::clicked, this, &TfrmFormulaOptionsDlg::ChooseColour);
    // ShowStyle setting the boxes also fires these toggles, but they then write back the value
    // just read, so looks_ stays the same.
    connect(boldBox_, &QCheckBox::toggled, this,
            [this](bool on) { looks_[static_cast<std::size_t>(CurrentStyle())].bold = on; });
    connect(italicBox_, &QCheckBox::toggled, this,
            [this](bool on) { looks_[static_cast<std::size_t>(CurrentStyle())].italic = on; });
    // Starts on the first style so the controls have a look to show and edit.
    styleList_->setCurrentRow(0);
}

void TfrmFormulaOptionsDlg::Apply(TVidaDLexer& lexer) const {
    QFont font = fontBox_->currentFont();
    font.setPointSize(sizeBox_->value());
    // Family and size are set once as the base font, while colour, bold and italic go to each
    // style separately.
    lexer.SetBaseFont(font);
    for (int style = 0; style < vidad_style::Count; ++style)
        lexer.SetLook(style, looks_[static_cast<std::size_t>(style)]);
}

// No current row (-1) is treated as style 0, so the handlers never index looks_ with a negative
// number.
int TfrmFormulaOptionsDlg::CurrentStyle() const { return std::max(styleList_->currentRow(), 0); }

void TfrmFormulaOptionsDlg::ShowStyle(int style) {
    // A row of -1 comes when the list has no current item; the controls then keep what they
    // showed.
    if (style < 0) return;
    const StyleLook look = looks_[static_cast<std::size_t>(style)];
    boldBox_->setChecked(look.bold);
    italicBox_->setChecked(look.italic);
    UpdateColourButton();
}

void TfrmFormulaOptionsDlg::ChooseColour() {
    StyleLook& look = looks_[static_cast<std::size_t>(CurrentStyle())];
    // getColor returns an invalid colour when the user cancels, which leaves the look unchanged.
    const QColor colour = QColorDialog::getColor(look.colour, this, tr("Text Colour"));
    if (!colour.isValid()) return;
    look.colour = colour;
    UpdateColourButton();
}

void TfrmFormulaOptionsDlg::UpdateColourButton() {
    const QColor colour = looks_[static_cast<std::size_t>(CurrentStyle())].colour;
    colourButton_->setText(tr("&Colour..."));
    // The caption is drawn in the current style's colour, so the button itself shows the colour
    // being edited.
    colourButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(colour.name()));
}

}  // namespace dorirav
