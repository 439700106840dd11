#pragma once
// The arrangement of a system diagram as it is kept in the parent object:
// where each object's box stands, the text annotations with their look, and
// the background picture. Stored as versioned JSON text of our own; a text
// this program cannot read (another form, a later version, damage) is
// reported instead of being half-read.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace dorirav {

struct BoxPlace {
    std::int32_t objectId = -1;
    QRectF rect;
    bool operator==(const BoxPlace&) const = default;
};

struct AnnotationLook {
    QString text = QStringLiteral("New annotation");
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    // Solid fills the box with the colour; Clear leaves the diagram showing.
    bool solid = false;
    QColor colour = Qt::white;
    bool operator==(const AnnotationLook&) const = default;
};

struct AnnotationPlace {
    AnnotationLook look;
    QRectF rect;
    bool operator==(const AnnotationPlace&) const = default;
};

struct DiagramLayout {
    static constexpr int kVersion = 1;

    std::vector<BoxPlace> boxes;
    std::vector<AnnotationPlace> annotations;
    // PNG bytes; empty without a background.
    QByteArray background;
    bool operator==(const DiagramLayout&) const = default;
};

QByteArray EncodeLayout(const DiagramLayout& layout);
// No value, with `error` saying why, for anything but a layout of a version
// this program knows.
std::optional<DiagramLayout> DecodeLayout(const QByteArray& text, QString& error);

}  // namespace dorirav
