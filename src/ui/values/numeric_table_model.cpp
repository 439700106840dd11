/*
 * Provides the grid side of the numeric view: a table model over a TOMEValue and a delegate that
 * builds line-edit cell editors. The model maps 0-based rows and columns to the value's 1-based
 * (x, y) elements. Text goes out through FormatElement with the locale's decimal and comes back
 * through ParseCellText and FitsPrecision. The editor commits on every textEdited, so each
 * keystroke that forms a valid number is stored at once. The delegate's event filter checks every
 * printable key with AcceptsKey before the line edit sees it.
 */
#include "ui/values/numeric_table_model.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>

#include "ui/values/numeric_editing.h"

namespace dorirav {

namespace {

// The editor carries the value's precision in this dynamic property, because the event filter
// receives only the QLineEdit and reads the precision back from it.
const char* const kPrecisionProperty = "valuePrecision";

QChar DecimalSeparator() { return QLocale().decimalPoint().at(0); }

QString CellText(const TOMEValue& value, const QModelIndex& index) {
    // Row becomes y and column becomes x, each plus one; a scalar shows its one element in the
    // single cell.
    const double element =
        value.IsScalar() ? value.GetScalar() : value.GetElement(index.column() + 1, index.row() + 1);
    QString text = QString::fromStdString(FormatElement(value.Precision(), element));
    // FormatElement writes a point; it is swapped for the locale's separator so the cell shows
    // what the editor will parse back.
    if (DecimalSeparator() != QLatin1Char('.')) text.replace(QLatin1Char('.'), DecimalSeparator());
    return text;
}

}  // namespace

QString FittedCellText(const QString& text, const QFontMetrics& metrics, int cellWidth) {
    // The 4 pixels leave 2 on each side. Example: in a 64-pixel cell, text 61 pixels wide turns
    // into hashes.
    if (metrics.horizontalAdvance(text) <= cellWidth - 4) return text;
    return QString(26, QLatin1Char('#'));
}

TNumericTableModel::TNumericTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TNumericTableModel::SetValue(TOMEValue* value) {
    beginResetModel();
    value_ = value;
    // A null value also counts as scalar; the row and column counts test for null first.
    scalar_ = value == nullptr || value->IsScalar();
    endResetModel();
}

// Resetting with the same pointer makes attached views ask again for counts and every cell, which
// picks up a new shape or a switch between scalar and matrix.
void TNumericTableModel::Reload() { SetValue(value_); }

void TNumericTableModel::ElementChanged(int x, int y) {
    if (value_ == nullptr) return;
    // A scalar's notice always maps to the single cell. index() gives an invalid index outside the
    // grid, so a notice for an element the grid does not show is ignored.
    const QModelIndex cell = scalar_ ? index(0, 0) : index(y - 1, x - 1);
    if (cell.isValid()) emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
}

int TNumericTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || value_ == nullptr) return 0;
    return scalar_ ? 1 : value_->Height();
}

int TNumericTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || value_ == nullptr) return 0;
    return scalar_ ? 1 : value_->Width();
}

QVariant TNumericTableModel::data(const QModelIndex& index, int role) const {
    if (value_ == nullptr || !index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return CellText(*value_, index);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    return {};
}

bool TNumericTableModel::setData(const QModelIndex& index, const QVariant& text, int role) {
    if (value_ == nullptr || !index.isValid() || role != Qt::EditRole) return false;
    const std::optional<double> number = ParseCellText(text.toString(), DecimalSeparator());
    // Text that does not make a number, or makes one outside the precision, leaves the element as
    // it was. Example: "300" for byte returns false.
    if (!number || !FitsPrecision(value_->Precision(), *number)) return false;
    if (scalar_)
        value_->SetScalar(*number);
    else
        value_->SetElement(index.column() + 1, index.row() + 1, *number);
    // Without a project the value sends no notice; the cell is shown again here.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TNumericTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant TNumericTableModel::headerData(int section, Qt::Orientation, int role) const {
    // Headers count from 1 to match the value's 1-based indexes.
    if (role == Qt::DisplayRole) return section + 1;
    if (role == Qt::TextAlignmentRole) return Qt::AlignCenter;
    return {};
}

TNumericCellDelegate::TNumericCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* TNumericCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // The precision is stored only when the editor is opened on this model and the model has a
    // value.
    if (const auto* model = qobject_cast<const TNumericTableModel*>(index.model()); model && model->Value()) {
        editor->setProperty(kPrecisionProperty, static_cast<int>(model->Value()->Precision()));
        if (model->Value()->IsScalar())
            connect(editor, &QLineEdit::textChanged, this, [this, editor](const QString& text) {
                // createEditor is const while signals are not, hence the const_cast.
                emit const_cast<TNumericCellDelegate*>(this)->ScalarTextChanged(editor, text);
            });
    }
    // The delegate filters the editor's keys itself; see eventFilter.
    editor->installEventFilter(const_cast<TNumericCellDelegate*>(this));
    // Every change that makes a number is stored at once.
    connect(editor, &QLineEdit::textEdited, this,
            [this, editor] { emit const_cast<TNumericCellDelegate*>(this)->commitData(editor); });
    return editor;
}

void TNumericCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) return;
    const QString stored = index.data(Qt::EditRole).toString();
    // The value announces each store; text that already means the stored
    // number (such as "1." while typing 1.5) stays as typed.
    const std::optional<double> typed = ParseCellText(line->text(), DecimalSeparator());
    if (typed && typed == ParseCellText(stored, DecimalSeparator())) return;
    // Otherwise the stored text replaces the editor's, for example after another change rewrote
    // the element.
    line->setText(stored);
}

void TNumericCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // The model's setData does the parsing and the range check.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) model->setData(index, line->text(), Qt::EditRole);
}

void TNumericCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The styled text is fitted after initStyleOption has filled it from the model, and eliding is
    // turned off for it.
    cell.text = FittedCellText(cell.text, cell.fontMetrics, cell.rect.width());
    cell.textElideMode = Qt::ElideNone;
    const QWidget* widget = option.widget;
    // Without a widget, the application's style draws the cell.
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

bool TNumericCellDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* line = qobject_cast<QLineEdit*>(watched);
    // Events other than key presses on a line edit go to the base filter.
    if (line == nullptr || event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Enter stores the text, closes the editor and tells the view, and the event is consumed so
    // the table does not also act on it.
    if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
        emit commitData(line);
        emit closeEditor(line, QAbstractItemDelegate::NoHint);
        emit EnterPressed();
        return true;
    }
    const QString typed = keyEvent->text();
    // Non-printable keys and Ctrl chords pass through, so editing keys and shortcuts keep working.
    if (typed.size() != 1 || !typed.at(0).isPrint() || keyEvent->modifiers() & Qt::ControlModifier)
        return QStyledItemDelegate::eventFilter(watched, event);
    const auto precision = static_cast<ValuePrecType>(line->property(kPrecisionProperty).toInt());
    QString text = line->text();
    int caret = line->cursorPosition();
    // A typed key replaces the selection, so the selection is removed first and the caret put at
    // its start; AcceptsKey then judges the text as it will be.
    if (line->hasSelectedText()) {
        caret = line->selectionStart();
        text.remove(caret, line->selectedText().size());
    }
    if (AcceptsKey(precision, text, caret, typed.at(0), DecimalSeparator())) {
        // An accepted key other than a lower-case e goes to the line edit unchanged. A lower-case
        // e is inserted as an upper-case E and committed here, and the key is consumed.
        if (typed != QStringLiteral("e")) return QStyledItemDelegate::eventFilter(watched, event);
        line->insert(QStringLiteral("E"));
        emit commitData(line);
        return true;
    }
    // A refused key beeps, is reported and is consumed, so the text stays as it was.
    QApplication::beep();
    emit KeyRefused();
    return true;
}

}  // namespace dorirav
