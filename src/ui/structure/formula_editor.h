#pragma once
// The text editor of the formula view: a Scintilla editor over CR LF text
// that reports each key, click and Ctrl+F4 after handling it, so that the
// view can keep its status bar in step.

#include <Qsci/qsciscintilla.h>

namespace dorirav {

class TFormulaEditor final : public QsciScintilla {
    Q_OBJECT

public:
    explicit TFormulaEditor(QWidget* parent = nullptr);

    // Puts the caret on a 1-based line and byte column (as compile messages
    // give them), kept within the text.
    void PlaceCaret(int line, int column);
    // 1-based caret line and column.
    int CaretLine() const;
    int CaretColumn() const;

signals:
    // After a key press (true) or release (false) has been handled.
    void KeyHandled(bool pressed);
    void Clicked();
    void CloseRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// True for the key that closes a view from inside it (Ctrl+F4).
bool IsCloseViewKey(const QKeyEvent& event);

}  // namespace dorirav
