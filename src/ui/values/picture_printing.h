#pragma once
// Printing a view's picture. The print dialog's printer and a PDF file (for
// batch work) go through the same drawing: the picture scaled to fill the
// page as far as its proportions allow.

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;

namespace dorirav {

// Draws a picture of the given size into a target rectangle.
using PictureDrawer = std::function<void(QPainter& painter, const QRectF& target)>;

// False when the printer cannot be drawn on (a file that cannot be made).
bool PrintPicture(QPrinter& printer, QSizeF pictureSize, const PictureDrawer& draw);

// Prints the picture into a PDF file named `fileName`, titled `documentName`.
bool PrintPictureToPdf(const QString& fileName, const QString& documentName, QSizeF pictureSize,
                       const PictureDrawer& draw);

}  // namespace dorirav
