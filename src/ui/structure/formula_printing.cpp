/*
 * Prints an editor's text through QsciPrinter with word wrapping, heading each page with the title
 * and page number. PrintFormula asks for the printer settings in the print dialog first and prints
 * nothing when it is cancelled. PreviewFormula renders the text into the preview each time the
 * preview asks for its pages.
 */
#include "ui/structure/formula_printing.h"

#include <Qsci/qsciprinter.h>

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>

namespace dorirav {

namespace {

// Draws the title above the text of each page.
class TitledPrinter final : public QsciPrinter {
public:
    explicit TitledPrinter(QString title) : title_(std::move(title)) {
        setDocName(title_);
        setWrapMode(QsciScintilla::WrapWord);
    }

    // Called per page; when only measuring (drawing false) it still reserves two lines of height,
    // so page breaks match the drawn pages. Title "Model" on page 3 gives "Model - 3".
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pageNumber) override {
        const QString heading = title_ + QStringLiteral(" - ") + QString::number(pageNumber);
        const int height = painter.fontMetrics().height();
        if (drawing) painter.drawText(area.left(), area.top() + painter.fontMetrics().ascent(), heading);
        area.setTop(area.top() + 2 * height);
    }

private:
    QString title_;
};

}  // namespace

void PrintFormula(QsciScintillaBase& editor, const QString& title, QWidget* parent) {
    TitledPrinter printer(title);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return;
    printer.printRange(&editor);
}

void PreviewFormula(QsciScintillaBase& editor, const QString& title, QWidget* parent) {
    TitledPrinter printer(title);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&printer, &editor](QPrinter*) { printer.printRange(&editor); });
    preview.exec();
}

}  // namespace dorirav
