#pragma once
// Helpers of the item records: references are written as indexes into the
// main list of the referenced type (-1 for none) and read back through the
// current project data.

#include "model/item_list.h"
#include "model/project_data.h"

namespace dorirav::records {

// The index of `item` in the main list `member` of the current project,
// -1 when it is none or not there.
template <class List>
int IndexIn(List TOMEProjectData::*member, const TOMEAbstractObject* item) {
    TOMEProjectData* data = CurrentProjectData();
    if (data == nullptr || item == nullptr) return -1;
    return (data->*member).PositionOf(item);
}

// The item at `index` of the main list `member`; none when out of range.
template <class List>
auto ItemIn(List TOMEProjectData::*member, int index) {
    TOMEProjectData* data = CurrentProjectData();
    return data == nullptr ? nullptr : (data->*member).ItemAt(index);
}

// Resolves a loaded index into `field` once; a field with nothing pending
// keeps its item.
template <class List, class T>
void Resolve(T*& field, int& pending, List TOMEProjectData::*member) {
    if (pending == kNoPendingIndex) return;
    field = ItemIn(member, pending);
    pending = kNoPendingIndex;
}

}  // namespace dorirav::records
