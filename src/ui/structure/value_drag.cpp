/*
 * Encodes a value for drag and drop and resolves it again on drop. It also decides whether, and
 * how, the drop creates a data link between two data instances. The drag payload carries the
 * process id, the value's index in the project's value list and its location text. DraggedValueOf
 * refuses payloads from another process, and indexes that no longer name a value. MakeLink runs
 * the checks in order: CanLink, FindDataLink, the manager's CheckLink, then AddDataLink. A
 * rejected link is freed by its unique_ptr.
 */
#include "ui/structure/value_drag.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"

namespace dorirav {

// The fields are written in the order pid, index, location. DraggedValueOf must read them in
// exactly that order and with the same integer widths.
std::unique_ptr<QMimeData> MakeValueDrag(const TOMEValue& value) {
    const QString location = QString::fromStdString(value.LocationText());
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << static_cast<qint64>(QCoreApplication::applicationPid()) << static_cast<qint32>(value.IndexOf())
           << location;
    auto data = std::make_unique<QMimeData>();
    data->setData(kValueMimeType, payload);
    // The location is also set as plain text, so drops on ordinary text targets receive it.
    data->setText(location);
    return data;
}

// For example, a value at index 7 dragged out of process 4120 carries (4120, 7, location). A drop
// in any other process is refused. A drop in the same process returns the value at index 7, or
// nothing if no value is there now.
std::optional<DraggedValue> DraggedValueOf(const QMimeData& data, const TOMEProjectData& project) {
    if (!data.hasFormat(kValueMimeType)) return std::nullopt;
    QDataStream stream(data.data(kValueMimeType));
    qint64 process = 0;
    qint32 index = -1;
    QString location;
    stream >> process >> index >> location;
    // A short or corrupt payload sets the stream status and is refused before the index is used.
    if (stream.status() != QDataStream::Ok || process != QCoreApplication::applicationPid()) return std::nullopt;
    TOMEValue* value = project.Values.ItemAt(index);
    if (value == nullptr) return std::nullopt;
    return DraggedValue{value, location};
}

// Checks, in order: two different, non-null instances with templates; an output-producing source
// and an input-accepting destination; related objects; and no existing link between exactly these
// two instances.
bool CanLink(const TOMEDataInst* source, const TOMEDataInst* destination, const TOMEManager& manager) {
    if (source == nullptr || destination == nullptr || source == destination) return false;
    if (source->DataTemplate == nullptr || destination->DataTemplate == nullptr) return false;
    if (!source->DataTemplate->ProducesOutput() || !destination->DataTemplate->AcceptsInput()) return false;
    const TOMEDObject* from = source->Object;
    const TOMEDObject* to = destination->Object;
    if (from == nullptr || to == nullptr) return false;
    // Two top-level objects with null parents count as siblings. The same object also passes,
    // because its parent equals itself's parent.
    const bool related = to->Parent == from->Parent || to == from->Parent || to->Parent == from;
    if (!related) return false;
    const std::vector<TOMEDataLink*> existing = manager.GetLinksBetween(from, to);
    // Other links between the same two objects are allowed, as long as they join different
    // instances.
    return std::none_of(existing.begin(), existing.end(), [&](const TOMEDataLink* link) {
        return link->Source == source && link->Destination == destination;
    });
}

TOMEDataLink* MakeLink(TOMEManager& manager, HostServices& host, TOMEDataInst& source, TOMEDataInst& destination,
                       int percentage) {
    if (!CanLink(&source, &destination, manager)) {
        host.ShowMessage(MessageKind::Error, "This link is not valid!");
        return nullptr;
    }
    auto link = std::make_unique<TOMEDataLink>();
    link->Source = &source;
    link->Destination = &destination;
    link->Percentage = percentage;
    // The same two instances are linked once only.
    if (manager.FindDataLink(link.get()) != nullptr) return nullptr;
    // The manager's check runs after CanLink. Circular links get their own message, and every
    // other failing result is reported as a relationship error.
    switch (manager.CheckLink(*link)) {
    case linkcheck::Valid: break;
    case linkcheck::Circular:
        host.ShowMessage(MessageKind::Error,
                         "Cannot create link " + link->LinkText() + " since it would cause a circular link!");
        return nullptr;
    default:
        host.ShowMessage(MessageKind::Error, "Cannot create link " + link->LinkText() +
                                                 " since it is not a:\n- Child to child link\n- Child to parent "
                                                 "link\n- Parent to child link");
        return nullptr;
    }
    // If adding fails, the link is freed here and null is returned without a message.
    if (manager.AddDataLink(link.get()) != linkcheck::Valid) return nullptr;
    return link.release();  // the project's link list owns it now
}

bool LinkDroppedValue(TOMEManager& manager, HostServices& host, TOMEDataInst& source, TOMEDataInst& destination) {
    return MakeLink(manager, host, source, destination, 100) != nullptr;
}

}  // namespace dorirav
