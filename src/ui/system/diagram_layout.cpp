/*
 * Turns a DiagramLayout into compact JSON text and back. EncodeLayout writes a root object with a
 * format tag and a version, an array of box entries (object ID and rectangle), an array of
 * annotation entries (text, font, alignments as words, background style, colour, rectangle) and,
 * only when there is one, the background bytes as Base64. DecodeLayout checks the tag and the
 * version first. It then reads every field through helpers that throw LayoutError on any missing,
 * mistyped or out-of-range value. One catch turns that into the error text and no value, so a
 * caller never gets a half-filled layout.
 */
#include "ui/system/diagram_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <utility>

namespace dorirav {

namespace {

// Compared exactly: a document whose "format" is absent or different is rejected before its
// version is looked at.
const QString kFormat = QStringLiteral("dorirav-system-layout");
// Coordinates beyond this are damage, not a drawing.
constexpr double kCoordinateLimit = 1e7;

// Each table pairs a flag with its stored word. The first entry is what gets written when no flag
// of that axis is set, and the table order decides which word wins if several are set.
const std::pair<Qt::AlignmentFlag, const char*> kHorizontal[] = {
    {Qt::AlignLeft, "left"}, {Qt::AlignHCenter, "centre"}, {Qt::AlignRight, "right"}};
const std::pair<Qt::AlignmentFlag, const char*> kVertical[] = {
    {Qt::AlignTop, "top"}, {Qt::AlignVCenter, "middle"}, {Qt::AlignBottom, "bottom"}};

// Thrown while decoding; the message says what is wrong.
struct LayoutError {
    QString text;
};

// Returns the word of the first flag in the table that the alignment has. With none, for example
// Qt::AlignTop alone asked for its horizontal word, it writes "left", which reads back as
// Qt::AlignLeft.
template <std::size_t N>
QString AlignmentName(Qt::Alignment alignment, const std::pair<Qt::AlignmentFlag, const char*> (&names)[N]) {
    for (const auto& [flag, name] : names)
        if (alignment.testFlag(flag)) return QString::fromLatin1(name);
    return QString::fromLatin1(names[0].second);
}

// Only an exact, case-sensitive match counts; any other word aborts the whole decode.
template <std::size_t N>
Qt::AlignmentFlag AlignmentOf(const QString& text, const std::pair<Qt::AlignmentFlag, const char*> (&names)[N]) {
    for (const auto& [flag, name] : names)
        if (text == QLatin1String(name)) return flag;
    throw LayoutError{QStringLiteral("unknown alignment \"%1\"").arg(text)};
}

// Four separate numbers under fixed keys, the ones ReadRect expects.
void WriteRect(QJsonObject& object, const QRectF& rect) {
    object.insert(QStringLiteral("x"), rect.x());
    object.insert(QStringLiteral("y"), rect.y());
    object.insert(QStringLiteral("width"), rect.width());
    object.insert(QStringLiteral("height"), rect.height());
}

// An absent key yields an Undefined value, so the one type comparison rejects both missing and
// mistyped fields.
QJsonValue Field(const QJsonObject& object, const char* name, QJsonValue::Type type) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.type() != type) throw LayoutError{QStringLiteral("\"%1\" is missing or of the wrong kind").arg(name)};
    return value;
}

// Rejects non-finite values and any magnitude above kCoordinateLimit: 2e7 fails, while -1e7
// passes.
double Coordinate(const QJsonObject& object, const char* name) {
    const double value = Field(object, name, QJsonValue::Double).toDouble();
    if (!std::isfinite(value) || std::abs(value) > kCoordinateLimit)
        throw LayoutError{QStringLiteral("\"%1\" is out of range").arg(name)};
    return value;
}

// Zero width or height is accepted. The order in which the four constructor arguments are
// evaluated is not fixed by the language, so when several fields are bad, which message is
// reported is not fixed either.
QRectF ReadRect(const QJsonObject& object) {
    const QRectF rect(Coordinate(object, "x"), Coordinate(object, "y"), Coordinate(object, "width"),
                      Coordinate(object, "height"));
    if (rect.width() < 0 || rect.height() < 0) throw LayoutError{QStringLiteral("a box has a negative size")};
    return rect;
}

// Array entries must be objects; anything else aborts decoding.
QJsonObject Object(const QJsonValue& value) {
    if (!value.isObject()) throw LayoutError{QStringLiteral("an entry is not an object")};
    return value.toObject();
}

BoxPlace ReadBox(const QJsonObject& object) {
    // IDs travel as JSON doubles. They must be whole and between 0 and the int32 maximum before
    // the cast: 3.5 and -1 are rejected, 2147483647 is kept.
    const double id = Field(object, "object", QJsonValue::Double).toDouble();
    if (id != std::floor(id) || id < 0 || id > 2147483647.0)
        throw LayoutError{QStringLiteral("an object ID is not a whole number")};
    return BoxPlace{static_cast<std::int32_t>(id), ReadRect(object)};
}

AnnotationPlace ReadAnnotation(const QJsonObject& object) {
    AnnotationPlace annotation;
    AnnotationLook& look = annotation.look;
    look.text = Field(object, "text", QJsonValue::String).toString();
    // QFont::fromString reports false for text it cannot parse.
    if (!look.font.fromString(Field(object, "font", QJsonValue::String).toString()))
        throw LayoutError{QStringLiteral("an annotation's font cannot be read")};
    // The horizontal and vertical words each give one flag, and OR-ing them rebuilds the single
    // alignment value.
    look.alignment = AlignmentOf(Field(object, "horizontal", QJsonValue::String).toString(), kHorizontal) |
                     AlignmentOf(Field(object, "vertical", QJsonValue::String).toString(), kVertical);
    const QString background = Field(object, "background", QJsonValue::String).toString();
    // Only these two words are accepted, and solid is true only for "solid".
    if (background != QLatin1String("solid") && background != QLatin1String("clear"))
        throw LayoutError{QStringLiteral("unknown background style \"%1\"").arg(background)};
    look.solid = background == QLatin1String("solid");
    // QColor::fromString gives an invalid colour for unreadable text, which is the check below.
    look.colour = QColor::fromString(Field(object, "colour", QJsonValue::String).toString());
    if (!look.colour.isValid()) throw LayoutError{QStringLiteral("an annotation's colour cannot be read")};
    // The rectangle goes through the same coordinate and negative-size checks as a box's.
    annotation.rect = ReadRect(object);
    return annotation;
}

}  // namespace

QByteArray EncodeLayout(const DiagramLayout& layout) {
    QJsonArray boxes;
    for (const BoxPlace& box : layout.boxes) {
        QJsonObject entry{{QStringLiteral("object"), box.objectId}};
        WriteRect(entry, box.rect);
        boxes.append(entry);
    }
    QJsonArray annotations;
    for (const AnnotationPlace& annotation : layout.annotations) {
        const AnnotationLook& look = annotation.look;
        // The colour is written as #rrggbb, so any alpha it had is not stored and reads back
        // opaque.
        QJsonObject entry{
            {QStringLiteral("text"), look.text},
            {QStringLiteral("font"), look.font.toString()},
            {QStringLiteral("horizontal"), AlignmentName(look.alignment, kHorizontal)},
            {QStringLiteral("vertical"), AlignmentName(look.alignment, kVertical)},
            {QStringLiteral("background"), look.solid ? QStringLiteral("solid") : QStringLiteral("clear")},
            {QStringLiteral("colour"), look.colour.name(QColor::HexRgb)},
        };
        WriteRect(entry, annotation.rect);
        annotations.append(entry);
    }
    // The format tag and version are what DecodeLayout checks first.
    QJsonObject root{{QStringLiteral("format"), kFormat},
                     {QStringLiteral("version"), DiagramLayout::kVersion},
                     {QStringLiteral("boxes"), boxes},
                     {QStringLiteral("annotations"), annotations}};
    // The key is left out for an empty background. Decoding then leaves background empty, so an
    // empty background survives a round trip unchanged.
    if (!layout.background.isEmpty())
        root.insert(QStringLiteral("background"), QString::fromLatin1(layout.background.toBase64()));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<DiagramLayout> DecodeLayout(const QByteArray& text, QString& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // Unparsable text and a root that is not an object give the same message as a wrong format
    // tag.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = QStringLiteral("it is not a layout of this program");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != kFormat) {
        error = QStringLiteral("it is not a layout of this program");
        return std::nullopt;
    }
    // From here on, every failure is thrown by a helper and caught once below, so nothing partly
    // read escapes.
    try {
        const double version = Field(root, "version", QJsonValue::Double).toDouble();
        // Compared as a double: 1.0 matches, and 2 reports "its version 2 is not known to this
        // program".
        if (version != DiagramLayout::kVersion) {
            error = QStringLiteral("its version %1 is not known to this program").arg(version);
            return std::nullopt;
        }
        DiagramLayout layout;
        // Entries keep their stored order. An empty array is valid and gives no boxes, but a
        // missing array is an error.
        for (const QJsonValue& box : Field(root, "boxes", QJsonValue::Array).toArray())
            layout.boxes.push_back(ReadBox(Object(box)));
        for (const QJsonValue& annotation : Field(root, "annotations", QJsonValue::Array).toArray())
            layout.annotations.push_back(ReadAnnotation(Object(annotation)));
        // A present background must be a string of valid Base64. AbortOnBase64DecodingErrors makes
        // stray characters fail instead of being skipped.
        if (root.contains(QStringLiteral("background"))) {
            const auto decoded = QByteArray::fromBase64Encoding(
                Field(root, "background", QJsonValue::String).toString().toLatin1(),
                QByteArray::AbortOnBase64DecodingErrors);
            // The decoding result converts to false when the Base64 was invalid.
            if (!decoded) throw LayoutError{QStringLiteral("the background picture is damaged")};
            layout.background = *decoded;
        }
        return layout;
    } catch (const LayoutError& failure) {
        // The message of whichever check failed first is passed to the caller.
        error = failure.text;
        return std::nullopt;
    }
}

}  // namespace dorirav
