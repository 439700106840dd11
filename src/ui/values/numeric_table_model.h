#pragma once
// The numeric view's grid contents: an item model that reads the shown
// value's elements when the grid asks for them (so a large matrix opens at
// once) and writes edited cell text back, plus the delegate that paints a
// number too wide for its cell as hash signs and checks keys as they are
// typed.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

class QFontMetrics;

#include "model/value.h"

namespace dorirav {

// The text a cell of `cellWidth` pixels shows: the number, or 26 hash
// signs when the number does not fit 2 pixels in from either side.
QString FittedCellText(const QString& text, const QFontMetrics& metrics, int cellWidth);

class TNumericTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TNumericTableModel(QObject* parent = nullptr);

    // Null shows nothing. The model never owns the value.
    void SetValue(TOMEValue* value);
    TOMEValue* Value() const { return value_; }
    // The value changed shape or kind: every cell is read again.
    void Reload();
    // One element changed (1-based, as the value counts).
    void ElementChanged(int x, int y);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& text, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TOMEValue* value_ = nullptr;
    bool scalar_ = true;
};

class TNumericCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TNumericCellDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    // Enter was pressed in an editor: the view moves on when it advances.
    void EnterPressed();
    // A key was refused.
    void KeyRefused();
    // The text of a scalar's editor changed: the view widens the cell.
    void ScalarTextChanged(QWidget* editor, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace dorirav
