/*
 * Holds the window-free rules of numeric editing: precision ranges, per-key checks for the cell
 * editor, cell text to number, structural matrix edits and tab-separated clipboard text. Each
 * structural edit clones the value, resizes it, then copies elements back from the clone. All of
 * that happens inside one BeginUpdate and EndUpdate pair, so observers get a single notice.
 * Indexes passed in are 1-based, as the value counts them. All text goes through ParseCellText,
 * which turns the locale's decimal separator into a point before Qt reads the number.
 */
#include "ui/values/numeric_editing.h"

#include <QStringList>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace dorirav {

namespace {

// Runs `change` between BeginUpdate and EndUpdate so that the value sends
// one notice for the whole edit.
template <class Change>
bool InOneUpdate(TOMEValue& value, Change change) {
    // EndUpdate runs on both the normal and the throwing path; the catch closes the update and
    // rethrows, so BeginUpdate and EndUpdate stay balanced even when the change throws.
    value.BeginUpdate();
    bool done = false;
    try {
        done = change();
    } catch (...) {
        value.EndUpdate();
        throw;
    }
    value.EndUpdate();
    return done;
}

// With a comma locale, "1,5" becomes "1.5"; text that already uses a point is left as it is, which
// is why a point is accepted in every locale.
QString WithPointDecimal(QString text, QChar decimal) {
    if (decimal != QLatin1Char('.')) text.replace(decimal, QLatin1Char('.'));
    return text;
}

}  // namespace

PrecisionRange RangeOf(ValuePrecType precision) {
    switch (precision) {
    case VP_BYTE: return {0, 255};
    // -32768 is left out: an integer element keeps the remainder of 32768,
    // which would store it as 0.
    case VP_INTEGER: return {-32767, 32767};
    // Single is bounded in magnitude by the largest finite float.
    case VP_SINGLE: return {-static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)};
    case VP_DOUBLE: break;
    }
    // Double, and any value not named above, falls through to the full double range.
    return {-DBL_MAX, DBL_MAX};
}

bool FitsPrecision(ValuePrecType precision, double v) {
    const PrecisionRange range = RangeOf(precision);
    if (!std::isfinite(v) || v < range.low || v > range.high) return false;
    return precision == VP_SINGLE || precision == VP_DOUBLE || v == std::trunc(v);
}

bool ElementsFit(const TOMEValue& value, ValuePrecType precision) {
    const PrecisionRange range = RangeOf(precision);
    const auto count = static_cast<std::size_t>(value.ElementCount());
    for (std::size_t offset = 0; offset < count; ++offset) {
        const double element = value.ElementAt(offset);
        // Written as a negated range test so that a NaN element, for which every comparison is
        // false, also makes the result false.
        if (!(element >= range.low && element <= range.high)) return false;
    }
    return true;
}

std::optional<double> ReadScalarBox(const QString& text, ValuePrecType precision, QString& problem) {
    // Only a point is taken as the decimal separator here, not the locale's.
    const std::optional<double> number = ParseCellText(text, QLatin1Char('.'));
    if (number && FitsPrecision(precision, *number)) return number;
    const PrecisionRange range = RangeOf(precision);
    // Double's range is too wide to be worth quoting, so its message only asks for a number; the
    // other precisions quote both ends taken from RangeOf.
    problem = precision == VP_DOUBLE
                  ? QStringLiteral(" has double precision - Enter a number")
                  : QStringLiteral(" has %1 precision - Enter a value between %2 and %3")
                        .arg(PrecisionCaption(precision).toLower())
                        .arg(range.low, 0, 'g', 2)
                        .arg(range.high, 0, 'g', precision == VP_SINGLE ? 2 : 6);
    return std::nullopt;
}

QString PrecisionCaption(ValuePrecType precision) {
    switch (precision) {
    case VP_BYTE: return QStringLiteral("Byte");
    case VP_INTEGER: return QStringLiteral("Integer");
    case VP_SINGLE: return QStringLiteral("Single");
    case VP_DOUBLE: break;
    }
    return QStringLiteral("Double");
}

// The d and e indexes are 1-based positions of the decimal separator and the E, with 0 meaning
// absent. Example: for "1.5" with a point decimal, d is 2, so a second '.' is refused, and 'E' at
// caret 3 is taken because caret 3 is at least d.
bool AcceptsKey(ValuePrecType precision, const QString& text, int caret, QChar key, QChar decimal) {
    const bool floating = precision == VP_SINGLE || precision == VP_DOUBLE;
    if (key == QLatin1Char('e')) key = QLatin1Char('E');
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    const int d = static_cast<int>(text.indexOf(decimal)) + 1;  // 1-based, 0 when none
    const int e = static_cast<int>(text.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive)) + 1;
    const bool negative = text.startsWith(QLatin1Char('-'));
    // The 1-based e is also the 0-based index of the character after the E, so this reads the sign
    // that follows the exponent mark.
    const bool exponentNegative = e > 0 && e < text.size() && text.at(e) == QLatin1Char('-');

    if (key.isDigit()) {
        QString candidate = text;
        candidate.insert(caret, key);
        // For byte and integer, the whole candidate must convert as an integer and land in range.
        // Example: "25" with caret 2 and key '6' gives 256, which byte refuses.
        if (!floating) {
            bool ok = false;
            const qlonglong number = candidate.toLongLong(&ok);
            if (!ok) return false;
            const PrecisionRange range = RangeOf(precision);
            return number >= range.low && number <= range.high;
        }
        // A digit in front of a leading minus would leave the minus in the middle of the number.
        if (negative && caret == 0) return false;
        // Likewise a digit between the E and the exponent's minus.
        if (e > 0 && exponentNegative && caret == e) return false;
        const std::optional<double> number = ParseCellText(candidate, decimal);
        // Digits typed into an unfinished exponent such as "2E" convert.
        return number && std::fabs(*number) <= RangeOf(precision).high;
    }
    // An E is taken once, only for floating precisions, and never in front of the decimal
    // separator.
    if (key == QLatin1Char('E')) return floating && e == 0 && caret >= d;
    // Only one decimal separator is allowed, and never inside the exponent.
    if (key == decimal) return floating && d == 0 && !(e > 0 && caret >= e);
    if (key == QLatin1Char('-')) {
        // Bytes have no negative numbers.
        if (precision == VP_BYTE) return false;
        const bool atStartOfPositive = !negative && caret == 0;
        if (!floating) return atStartOfPositive;
        // Floating precisions also take a minus right after an E that has none yet, such as "2E"
        // with caret 2.
        return atStartOfPositive || (e > 0 && !exponentNegative && caret == e);
    }
    // Any other printable key is refused.
    return false;
}

// Surrounding spaces are trimmed. Text with trailing characters or empty text does not convert,
// and text that converts to infinity or NaN is refused too.
std::optional<double> ParseCellText(const QString& text, QChar decimal) {
    bool ok = false;
    const double number = WithPointDecimal(text.trimmed(), decimal).toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

// x may equal the width, which inserts before the last column; an index outside 1..width returns
// false without starting an update.
bool InsertColumn(TOMEValue& value, int x) {
    const int width = value.Width();
    const int height = value.Height();
    if (x < 1 || x > width) return false;
    return InOneUpdate(value, [&] {
        const std::unique_ptr<TOMEValue> copy = value.Clone();
        // When the new storage cannot be made, the edit stops with false; InOneUpdate still closes
        // the update.
        if (!value.Resize(width + 1, height)) return false;
        for (int y = 1; y <= height; ++y) {
            value.SetElement(x, y, 0);
            // Elements are read from the clone taken before the resize, so shifting right never
            // reads an element already overwritten. Example: width 3 and x 2 give new column 2 as
            // 0, column 3 as old 2 and column 4 as old 3.
            for (int from = x; from <= width; ++from) value.SetElement(from + 1, y, copy->GetElement(from, y));
        }
        return true;
    });
}

bool InsertRow(TOMEValue& value, int y) {
    const int width = value.Width();
    const int height = value.Height();
    if (y < 1 || y > height) return false;
    return InOneUpdate(value, [&] {
        const std::unique_ptr<TOMEValue> copy = value.Clone();
        if (!value.Resize(width, height + 1)) return false;
        for (int x = 1; x <= width; ++x) {
            value.SetElement(x, y, 0);
            for (int from = y; from <= height; ++from) value.SetElement(x, from + 1, copy->GetElement(x, from));
        }
        return true;
    });
}

bool DeleteColumn(TOMEValue& value, int x) {
    const int width = value.Width();
    const int height = value.Height();
    // A one-column matrix cannot lose its last column.
    if (width < 2 || x < 1 || x > width) return false;
    return InOneUpdate(value, [&] {
        const std::unique_ptr<TOMEValue> copy = value.Clone();
        if (!value.Resize(width - 1, height)) return false;
        for (int y = 1; y <= height; ++y)
            for (int to = x; to < width; ++to) value.SetElement(to, y, copy->GetElement(to + 1, y));
        return true;
    });
}

bool DeleteRow(TOMEValue& value, int y) {
    const int width = value.Width();
    const int height = value.Height();
    // A one-row matrix cannot lose its last row; rows after y move up one place, read from the
    // clone.
    if (height < 2 || y < 1 || y > height) return false;
    return InOneUpdate(value, [&] {
        const std::unique_ptr<TOMEValue> copy = value.Clone();
        if (!value.Resize(width, height - 1)) return false;
        for (int x = 1; x <= width; ++x)
            for (int to = y; to < height; ++to) value.SetElement(x, to, copy->GetElement(x, to + 1));
        return true;
    });
}

bool ResizeWithDefault(TOMEValue& value, int width, int height, double defaultValue, bool wholeMatrix) {
    // Sizes below 1 are refused before any update begins, so no notice is sent.
    if (width < 1 || height < 1) return false;
    const int oldWidth = value.Width();
    const int oldHeight = value.Height();
    return InOneUpdate(value, [&] {
        // The resize is skipped when the size is unchanged; then, with wholeMatrix false, no
        // element is written and the call still returns true.
        if ((width != oldWidth || height != oldHeight) && !value.Resize(width, height)) return false;
        for (int x = 1; x <= width; ++x)
            for (int y = 1; y <= height; ++y)
                if (wholeMatrix || x > oldWidth || y > oldHeight) value.SetElement(x, y, defaultValue);
        return true;
    });
}

bool TransposeValue(TOMEValue& value) {
    // Scalars and temporal values are left unchanged, and the function returns false.
    if (value.IsTemporal() || value.IsScalar()) return false;
    const int width = value.Width();
    const int height = value.Height();
    return InOneUpdate(value, [&] {
        const std::unique_ptr<TOMEValue> copy = value.Clone();
        // A square matrix keeps its storage; otherwise width and height swap.
        if (width != height && !value.Resize(height, width)) return false;
        for (int x = 1; x <= width; ++x)
            for (int y = 1; y <= height; ++y) value.SetElement(y, x, copy->GetElement(x, y));
        return true;
    });
}

// Numbers are written with FormatElement for the value's precision and always use a point. Every
// row, the last one included, ends in a line break, and no row ends in a tab, so a 2x2 matrix
// gives "a\tb\nc\td\n".
QString ElementsAsTabText(const TOMEValue& value) {
    if (value.IsScalar())
        return QString::fromStdString(FormatElement(value.Precision(), value.GetScalar())) + QLatin1Char('\n');
    QString text;
    for (int y = 1; y <= value.Height(); ++y) {
        for (int x = 1; x <= value.Width(); ++x) {
            if (x > 1) text += QLatin1Char('\t');
            text += QString::fromStdString(FormatElement(value.Precision(), value.GetElement(x, y)));
        }
        text += QLatin1Char('\n');
    }
    return text;
}

PastedBlock ReadTabText(const QString& text, ValuePrecType precision, QChar decimal) {
    PastedBlock block;
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    for (const QString& rawLine : lines) {
        QString line = rawLine;
        // A CR LF line ending leaves the CR after splitting on LF, so it is removed here.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        std::vector<double> row;
        for (const QString& field : line.split(QLatin1Char('\t'))) {
            const std::optional<double> number = ParseCellText(field, decimal);
            // The first bad field stops the read, and the rows read so far are cleared, so a block
            // with a problem never holds rows.
            if (!number) {
                block.problem = QStringLiteral("\"%1\" is not a number").arg(field.trimmed());
                block.rows.clear();
                return block;
            }
            if (!FitsPrecision(precision, *number)) {
                const PrecisionRange range = RangeOf(precision);
                block.problem = QStringLiteral("%1 is beyond the range of %2 (%3 .. %4)")
                                    .arg(field.trimmed(), PrecisionCaption(precision))
                                    .arg(range.low, 0, 'g', 8)
                                    .arg(range.high, 0, 'g', 8);
                block.rows.clear();
                return block;
            }
            row.push_back(*number);
        }
        block.rows.push_back(std::move(row));
    }
    // Text made only of blank lines gives no rows and this problem.
    if (block.rows.empty()) block.problem = QStringLiteral("The clipboard holds no numbers");
    return block;
}

void PasteBlock(TOMEValue& value, int x, int y, const PastedBlock& block) {
    if (block.rows.empty()) return;
    if (value.IsScalar()) {
        // Each row from ReadTabText holds at least one field, since an empty line yields one empty
        // field that fails to parse.
        value.SetScalar(block.rows.front().front());
        return;
    }
    InOneUpdate(value, [&] {
        for (std::size_t row = 0; row < block.rows.size(); ++row) {
            const int targetY = y + static_cast<int>(row);
            // Rows and columns past the matrix are dropped, and the matrix is never resized.
            // Example: a 3x3 block at (2,2) on a 3x3 matrix writes only a 2x2 part.
            if (targetY > value.Height()) break;
            for (std::size_t column = 0; column < block.rows[row].size(); ++column) {
                const int targetX = x + static_cast<int>(column);
                if (targetX > value.Width()) break;
                value.SetElement(targetX, targetY, block.rows[row][column]);
            }
        }
        return true;
    });
}

}  // namespace dorirav
