#pragma once
// Dragging values between views. The drag payload names the value by its
// place in the open project's value list, so a drop finds the live value
// again and a payload from another process or a value that has gone away
// is refused. Dropping a data instance's value on another data instance
// links the two.

#include <QString>
#include <memory>
#include <optional>

class QMimeData;

namespace dorirav {

class HostServices;
class TOMEDataInst;
class TOMEDataLink;
class TOMEManager;
class TOMEProjectData;
class TOMEValue;

inline const QString kValueMimeType = QStringLiteral("application/x-dorirav-value");

// The payload for `value`, which must be in the project's value list: the
// value's reference and its location text (also offered as plain text).
std::unique_ptr<QMimeData> MakeValueDrag(const TOMEValue& value);

struct DraggedValue {
    TOMEValue* value = nullptr;
    QString locationText;
};

// The value a payload names in `project`; none for anything else.
std::optional<DraggedValue> DraggedValueOf(const QMimeData& data, const TOMEProjectData& project);

// Whether a link from `source` to `destination` may be made: two different
// instances, the source's template gives output and the destination's takes
// input, the objects are siblings, the same object, or parent and child, and
// no such link exists yet.
bool CanLink(const TOMEDataInst* source, const TOMEDataInst* destination, const TOMEManager& manager);

// Links `source` to `destination` at `percentage`. A link that fails CanLink
// or the manager's check is refused with a message naming why; the project
// is then unchanged. Null when no link was made.
TOMEDataLink* MakeLink(TOMEManager& manager, HostServices& host, TOMEDataInst& source, TOMEDataInst& destination,
                       int percentage);
// MakeLink at 100%; true when the link was made.
bool LinkDroppedValue(TOMEManager& manager, HostServices& host, TOMEDataInst& source, TOMEDataInst& destination);

}  // namespace dorirav
