/*
 * A Scintilla editor set up for CR LF, UTF-8 text with a line-number margin and two-space indents.
 * It converts between its own 0-based caret positions and the 1-based line and byte column that
 * outside code uses. Its key and mouse overrides let the base class act first and only then emit a
 * signal, so a listener reads the caret after it has moved. Ctrl+F4 is taken out before the base
 * class sees it and becomes a close request instead.
 */
#include "ui/structure/formula_editor.h"

#include <QKeyEvent>
#include <algorithm>

namespace dorirav {

bool IsCloseViewKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_F4 && (event.modifiers() & Qt::ControlModifier) != 0;
}

TFormulaEditor::TFormulaEditor(QWidget* parent) : QsciScintilla(parent) {
    setEolMode(EolWindows);
    setUtf8(true);
    setMarginLineNumbers(0, true);
    // Sizes the margin to the width of five digits in its font, so line numbers up to 99999 fit.
    setMarginWidth(0, QStringLiteral("00000"));
    setBraceMatching(SloppyBraceMatch);
    setAutoIndent(true);
    setTabWidth(2);
    setIndentationsUseTabs(false);
}

void TFormulaEditor::PlaceCaret(int line, int column) {
    const long lastLine = SendScintilla(SCI_GETLINECOUNT) - 1;
    const long lineIndex = std::clamp<long>(line - 1, 0, lastLine);
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(lineIndex));
    const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lineIndex));
    // The column is a byte offset from the line start, kept off the line ending: on a line at
    // positions 10 to 15, column 1 gives 10 and column 40 gives 15.
    const long position = std::clamp<long>(lineStart + column - 1, lineStart, lineEnd);
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(position));
}

int TFormulaEditor::CaretLine() const {
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return line + 1;
}

int TFormulaEditor::CaretColumn() const {
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return index + 1;
}

void TFormulaEditor::keyPressEvent(QKeyEvent* event) {
    if (IsCloseViewKey(*event)) {
        emit CloseRequested();
        return;
    }
    QsciScintilla::keyPressEvent(event);
    emit KeyHandled(true);
}

void TFormulaEditor::keyReleaseEvent(QKeyEvent* event) {
    QsciScintilla::keyReleaseEvent(event);
    emit KeyHandled(false);
}

void TFormulaEditor::mouseReleaseEvent(QMouseEvent* event) {
    QsciScintilla::mouseReleaseEvent(event);
    emit Clicked();
}

}  // namespace dorirav
