#pragma once
// The editing rules of the numeric view that need no window: the range of
// each precision, the keys a cell editor takes, cell text to number, the
// row and column commands, resizing with a default, transposing, and the
// tab-separated text that spreadsheets exchange through the clipboard.

#include <QChar>
#include <QString>
#include <optional>
#include <vector>

#include "model/value.h"

namespace dorirav {

// The numbers an element of the precision can hold.
struct PrecisionRange {
    double low = 0;
    double high = 0;
};
PrecisionRange RangeOf(ValuePrecType precision);
// Within the range and, for byte and integer, a whole number.
bool FitsPrecision(ValuePrecType precision, double v);
// Every element lies within the range of the precision (fractions are
// allowed: a conversion cuts them).
bool ElementsFit(const TOMEValue& value, ValuePrecType precision);
// The number in a scalar box, or none with `problem` set to what follows
// the box's name in the message: " has byte precision - Enter a value
// between 0 and 255" and the like.
std::optional<double> ReadScalarBox(const QString& text, ValuePrecType precision, QString& problem);
// "Byte", "Integer", "Single", "Double".
QString PrecisionCaption(ValuePrecType precision);

// Whether the cell editor takes the printable key `key` when its text,
// with the selection removed, is `text` and the caret stands before
// character `caret`. `decimal` is the locale's decimal separator; "e" is
// judged as "E".
bool AcceptsKey(ValuePrecType precision, const QString& text, int caret, QChar key, QChar decimal);

// The number a cell text stands for, read with the locale's decimal
// separator (a "." is taken too); none for text that is not a whole number
// text or not finite.
std::optional<double> ParseCellText(const QString& text, QChar decimal);

// Insert a zero column before column x (or row y); elements before the
// point keep their places. Deleting needs at least two columns (rows);
// false when the index is outside the matrix or the value cannot change.
bool InsertColumn(TOMEValue& value, int x);
bool InsertRow(TOMEValue& value, int y);
bool DeleteColumn(TOMEValue& value, int x);
bool DeleteRow(TOMEValue& value, int y);

// The Resize matrix dialog's effect: the new size, and the default in
// either the new rows and columns only or in every element. False (value
// unchanged) for a size below 1 or storage that cannot be made.
bool ResizeWithDefault(TOMEValue& value, int width, int height, double defaultValue, bool wholeMatrix);

// Rows become columns; a temporal value is left alone (false).
bool TransposeValue(TOMEValue& value);

// The elements row by row, fields separated by tabs, rows ending in a line
// break; a scalar is one field.
QString ElementsAsTabText(const TOMEValue& value);

// A block of numbers read from tab-separated text (rows of fields), or why
// it cannot be pasted into a value of the precision.
struct PastedBlock {
    std::vector<std::vector<double>> rows;
    QString problem;
};
PastedBlock ReadTabText(const QString& text, ValuePrecType precision, QChar decimal);
// Writes the block with its top left at (x, y); fields beyond the matrix
// are left out. A scalar takes the first field.
void PasteBlock(TOMEValue& value, int x, int y, const PastedBlock& block);

}  // namespace dorirav
