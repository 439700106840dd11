/*
 * Prints a picture by scaling it with one factor so it fits the printer's page rectangle, then
 * handing the drawer that scaled rectangle placed at the page origin. The PDF path only sets up a
 * high-resolution PDF printer and reuses the same routine.
 */
#include "ui/values/picture_printing.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace dorirav {

bool PrintPicture(QPrinter& printer, QSizeF pictureSize, const PictureDrawer& draw) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // An empty size counts as 1 by 1, so the divisions below never divide by zero.
    const QSizeF picture = pictureSize.isEmpty() ? QSizeF(1, 1) : pictureSize;
    // The smaller ratio keeps the proportions: a 200 by 100 picture on a 1000 by 1000 page scales
    // by 5, not 10, and fills 1000 by 500.
    const double scale = std::min(page.width() / picture.width(), page.height() / picture.height());
    draw(painter, QRectF(QPointF(0, 0), picture * scale));
    return painter.end();
}

bool PrintPictureToPdf(const QString& fileName, const QString& documentName, QSizeF pictureSize,
                       const PictureDrawer& draw) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setDocName(documentName);
    return PrintPicture(printer, pictureSize, draw);
}

}  // namespace dorirav
