/*
 * Provides two modal dialogs. The matrix dialog stores the value in Prepare and fills width and
 * height; on OK, Apply checks width, height and default in that order, focuses the first wrong
 * box, and resizes only when all three pass. The scalars dialog builds one grid row per scalar
 * data instance and checks a box when editing it finishes and again on OK. Key presses go through
 * a filter that lets in only characters the value's precision can hold. In both dialogs accept
 * closes only when Apply returns true.
 */
#include "ui/values/value_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "model/host_services.h"
#include "model/items.h"
#include "model/value.h"
#include "ui/values/numeric_editing.h"

namespace dorirav {

namespace {

constexpr int kRowsShown = 10;

std::optional<int> WholeNumberIn(const QLineEdit& edit) {
    bool ok = false;
    const int number = edit.text().trimmed().toInt(&ok);
    // Surrounding spaces are trimmed; empty text or text like "12.5" fails and gives nullopt.
    return ok ? std::optional<int>(number) : std::nullopt;
}

QString ScalarText(const TOMEValue& value) {
    // Doubles show 15 significant digits; every other precision shows 8.
    return QString::number(value.GetScalar(), 'g', value.Precision() == VP_DOUBLE ? 15 : 8);
}

// Keys a scalar box takes: digits and control keys always, one "-" for
// signed precisions, one "." for floating ones, "E" for floating ones.
bool ScalarBoxTakes(ValuePrecType precision, const QString& text, QChar key) {
    if (key.isDigit()) return true;
    const bool floating = precision == VP_SINGLE || precision == VP_DOUBLE;
    // Byte values take no minus sign. Floating values may take several, as in "-1.5E-3"; other
    // integers take at most one.
    if (key == QLatin1Char('-')) return precision != VP_BYTE && (floating || !text.contains(QLatin1Char('-')));
    if (key == QLatin1Char('.')) return floating && !text.contains(QLatin1Char('.'));
    if (key == QLatin1Char('E') || key == QLatin1Char('e'))
        return floating && !text.contains(QLatin1Char('E'), Qt::CaseInsensitive);
    return false;
}

}  // namespace

TfrmResizeMatrixDlg::TfrmResizeMatrixDlg(HostServices& host, QWidget* parent)
    : QDialog(parent),
      WidthEdit(new QLineEdit),
      HeightEdit(new QLineEdit),
      DefaultEdit(new QLineEdit(QStringLiteral("0"))),
      WholeMatrix(new QRadioButton(QStringLiteral("Whole matrix"))),
      NewCells(new QRadioButton(QStringLiteral("New rows/columns"))),
      host_(host) {
    setWindowTitle(QStringLiteral("Resize matrix"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Width"), WidthEdit);
    fields->addRow(QStringLiteral("Height"), HeightEdit);
    fields->addRow(QStringLiteral("Default value"), DefaultEdit);
    auto* applyTo = new QGroupBox(QStringLiteral("Apply to"));
    auto* applyLayout = new QVBoxLayout(applyTo);
    applyLayout->addWidget(WholeMatrix);
    applyLayout->addWidget(NewCells);
    // Starts with the default applied to new rows and columns only.
    NewCells->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmResizeMatrixDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmResizeMatrixDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(applyTo);
    layout->addWidget(buttons);
}

void TfrmResizeMatrixDlg::Prepare(TOMEValue& value) {
    value_ = &value;
    WidthEdit->setText(QString::number(value.Width()));
    HeightEdit->setText(QString::number(value.Height()));
}

bool TfrmResizeMatrixDlg::Apply() {
    if (value_ == nullptr) return false;
    const std::optional<int> width = WholeNumberIn(*WidthEdit);
    const std::optional<int> height = WholeNumberIn(*HeightEdit);
    // The default is parsed with "." as the decimal separator, whatever the locale.
    const std::optional<double> defaultValue = ParseCellText(DefaultEdit->text(), QLatin1Char('.'));
    // Reports the error, then focuses the box and selects its text so it can be retyped, and
    // returns false from Apply.
    const auto refuse = [this](QLineEdit* edit, const std::string& text) {
        host_.ShowMessage(MessageKind::Error, text);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    // Zero, negative and non-whole sizes are refused. The checks run in order, so only the first
    // wrong box is reported.
    if (!width || *width < 1) return refuse(WidthEdit, "Error in \"Width\" value");
    if (!height || *height < 1) return refuse(HeightEdit, "Error in \"Height\" value");
    if (!defaultValue || !FitsPrecision(value_->Precision(), *defaultValue))
        return refuse(DefaultEdit, "Error in \"Default\" value");
    // The last argument chooses whether the default fills the whole matrix or only the new cells.
    if (!ResizeWithDefault(*value_, *width, *height, *defaultValue, WholeMatrix->isChecked())) {
        host_.ShowMessage(MessageKind::Error, "There is not enough memory for a matrix of " + std::to_string(*width) +
                                                  " by " + std::to_string(*height) + " elements.");
        return false;
    }
    return true;
}

void TfrmResizeMatrixDlg::accept() {
    // When Apply fails the dialog stays open.
    if (Apply()) QDialog::accept();
}

TfrmEditScalarsDlg::TfrmEditScalarsDlg(HostServices& host, QWidget* parent)
    : QDialog(parent), host_(host), rowsPanel_(new QWidget) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(rowsPanel_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmEditScalarsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmEditScalarsDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
}

void TfrmEditScalarsDlg::Prepare(TOMEDObject& object) {
    setWindowTitle(QStringLiteral("Edit scalar values for - ") + QString::fromStdString(object.Name));
    auto* grid = new QGridLayout(rowsPanel_);
    rows_.clear();
    for (int index = 0; index < object.DataInstances.Count(); ++index) {
        TOMEDataInst* instance = object.DataInstances.ItemAt(index);
        // Instances without a value, or whose value is not scalar, are skipped; rows follow the
        // object's data order.
        if (instance == nullptr || instance->Value == nullptr || !instance->Value->IsScalar()) continue;
        const QString name = instance->DataTemplate != nullptr
                                 ? QString::fromStdString(instance->DataTemplate->DisplayName)
                                 : QStringLiteral("Value");
        auto* edit = new QLineEdit(ScalarText(*instance->Value));
        edit->setFixedWidth(80);
        edit->installEventFilter(this);
        // The index is taken before push_back, so it equals the row's position in rows_, which the
        // lambda below uses.
        const int row = static_cast<int>(rows_.size());
        grid->addWidget(edit, row, 0);
        grid->addWidget(new QLabel(name), row, 1);
        grid->addWidget(new QLabel(QStringLiteral("(%1)").arg(QString::fromStdString(instance->Value->PrecisionName()))),
                        row, 2);
        rows_.push_back(Row{instance->Value, edit, name});
        // Checking on editingFinished reports a bad box as soon as it is left.
        connect(edit, &QLineEdit::editingFinished, this, [this, row] { CheckBox(row); });
    }
    // The stretch row after the last box keeps the boxes packed at the top.
    grid->setRowStretch(static_cast<int>(rows_.size()), 1);
    if (!rows_.empty()) {
        rows_.front().edit->setFocus();
        const int rowHeight = rows_.front().edit->sizeHint().height() + 4;
        // The panel is tall enough for up to 10 rows, and more rows scroll. For example, 3 rows
        // with a 24-pixel hint give 3 × 28 + 8 = 92.
        rowsPanel_->setMinimumHeight(std::min(RowCount(), kRowsShown) * rowHeight + 8);
    }
}

bool TfrmEditScalarsDlg::CheckBox(int row) {
    // While the message is up, checking_ makes the editingFinished from the lost focus return true
    // without a second message.
    if (checking_ || row < 0 || row >= RowCount()) return true;
    const Row& box = rows_.at(row);
    QString problem;
    // On failure ReadScalarBox puts the reason in problem, and the message shows it after the
    // row's name.
    if (ReadScalarBox(box.edit->text(), box.value->Precision(), problem)) return true;
    // The message takes the focus away; leaving the box again must not
    // repeat it.
    checking_ = true;
    host_.ShowMessage(MessageKind::Error, (box.name + problem).toStdString());
    checking_ = false;
    box.edit->setFocus();
    box.edit->selectAll();
    return false;
}

bool TfrmEditScalarsDlg::Apply() {
    // The loop stops at the first wrong box, so nothing is stored unless every box passes.
    for (int row = 0; row < RowCount(); ++row)
        if (!CheckBox(row)) return false;
    for (const Row& row : rows_) {
        QString problem;
        // Each box passed the loop above, so the read here gives a value.
        row.value->SetScalar(*ReadScalarBox(row.edit->text(), row.value->Precision(), problem));
    }
    return true;
}

void TfrmEditScalarsDlg::accept() {
    if (Apply()) QDialog::accept();
}

bool TfrmEditScalarsDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only single printable characters are filtered; backspace, cursor keys and other control
        // keys pass through.
        if (edit != nullptr && typed.size() == 1 && typed.at(0).isPrint()) {
            for (const Row& row : rows_) {
                if (row.edit != edit) continue;
                QString text = edit->text();
                // Selected text is removed first because the typed key replaces it. For example,
                // with "-5" and the "-" selected, a new "-" is accepted.
                if (edit->hasSelectedText()) text.remove(edit->selectionStart(), edit->selectedText().size());
                if (!ScalarBoxTakes(row.value->Precision(), text, typed.at(0))) {
                    QApplication::beep();
                    // Returning true swallows the key, so it never reaches the box.
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace dorirav
