#pragma once
// Printing the formula editor's text with a title at the top of every page,
// directly (after the print dialog) or through a print preview.

#include <QString>

class QsciScintillaBase;
class QWidget;

namespace dorirav {

void PrintFormula(QsciScintillaBase& editor, const QString& title, QWidget* parent);
void PreviewFormula(QsciScintillaBase& editor, const QString& title, QWidget* parent);

}  // namespace dorirav
