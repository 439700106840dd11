#include "ui/frame/command_icons.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace dorirav {

namespace {

using enum Command;

// A rounded tile in `colour` carrying up to two letters.
QIcon LetterTile(const QString& letters, const QColor& colour) {
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(140));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 4, 4);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(letters.size() > 1 ? 9 : 12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, letters);
    return QIcon(picture);
}

// The run command: a green triangle.
QIcon RunTriangle() {
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(20, 100, 30));
    painter.setBrush(QColor(40, 170, 60));
    painter.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(17, 10), QPointF(5, 17)}));
    return QIcon(picture);
}

QIcon Standard(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

}  // namespace

QIcon ProgramIcon() { return LetterTile(QStringLiteral("V"), QColor(30, 110, 90)); }

QIcon CommandIcon(Command command) {
    const QColor views(45, 95, 160);
    const QColor values(150, 80, 20);
    switch (command) {
    case FileNew: return Standard(QStyle::SP_FileIcon);
    case FileOpen: return Standard(QStyle::SP_DialogOpenButton);
    case FileSave: return Standard(QStyle::SP_DialogSaveButton);
    case FilePrint: return LetterTile(QStringLiteral("Pr"), QColor(90, 90, 90));
    case EditUndo: return Standard(QStyle::SP_ArrowBack);
    case EditRedo: return Standard(QStyle::SP_ArrowForward);
    case EditCut: return LetterTile(QStringLiteral("Ct"), QColor(110, 110, 110));
    case EditCopy: return LetterTile(QStringLiteral("Cp"), QColor(110, 110, 110));
    case EditPaste: return LetterTile(QStringLiteral("Pa"), QColor(110, 110, 110));
    case RunStart: return RunTriangle();
    case ViewSystem: return LetterTile(QStringLiteral("S"), views);
    case ViewRunManager: return LetterTile(QStringLiteral("RM"), views);
    case ViewClassInformation: return LetterTile(QStringLiteral("C"), views);
    case ViewObjectInformation: return LetterTile(QStringLiteral("O"), views);
    case ViewRunLibrary: return LetterTile(QStringLiteral("RL"), views);
    case ViewTemporalData: return LetterTile(QStringLiteral("T"), views);
    case ViewGlobalData: return LetterTile(QStringLiteral("G"), views);
    case ViewMessageLog: return LetterTile(QStringLiteral("M"), views);
    case ViewCustomViews: return LetterTile(QStringLiteral("Cu"), QColor(100, 60, 140));
    case ViewValueAuto: return LetterTile(QStringLiteral("A"), values);
    case ViewValueRaster: return LetterTile(QStringLiteral("R"), values);
    case ViewValueNumeric: return LetterTile(QStringLiteral("N"), values);
    case ViewValueGraph: return LetterTile(QStringLiteral("Gr"), values);
    case ViewMultiGraph: return LetterTile(QStringLiteral("MG"), values);
    default: return {};
    }
}

}  // namespace dorirav
