#pragma once
// The base of every project data item, the change notice, and the link from
// the data model to the project around it.

#include <cstdint>
#include <limits>
#include <string>

#include "model/holder_list.h"

namespace dorirav {

class HostServices;
class TOMEAbstractList;
class TOMEAbstractObject;
class TOMEDObject;
class TOMEProjectData;
class TTaggedReader;
class TTaggedWriter;

// Kind codes carried by change notices.
namespace kind {
inline constexpr std::uint8_t Class = 0;
inline constexpr std::uint8_t Model = 1;
inline constexpr std::uint8_t DataTemp = 2;
inline constexpr std::uint8_t Symbol = 3;
inline constexpr std::uint8_t DObject = 4;
inline constexpr std::uint8_t DataInst = 5;
inline constexpr std::uint8_t DataLink = 6;
inline constexpr std::uint8_t Membership = 7;
inline constexpr std::uint8_t ParseRes = 8;
inline constexpr std::uint8_t ParseLib = 9;
inline constexpr std::uint8_t Value = 10;
inline constexpr std::uint8_t Temporal = 11;
inline constexpr std::uint8_t SaveValue = 13;
inline constexpr std::uint8_t StepAdvanced = 14;
inline constexpr std::uint8_t RunEnded = 15;
inline constexpr std::uint8_t Refresh = 16;
inline constexpr std::uint8_t NotToRun = 17;
}  // namespace kind

// Operations of a change notice.
namespace change {
inline constexpr std::uint8_t Added = 0;
inline constexpr std::uint8_t Removed = 1;
inline constexpr std::uint8_t Changed = 2;
inline constexpr std::uint8_t Clock = 3;
}  // namespace change

struct ChangeNotice {
    std::uint8_t operation = change::Changed;
    std::uint8_t kind = kind::Refresh;
    int column = 0;
    int row = 0;
    TOMEAbstractObject* item = nullptr;
};

// What the data model asks of the project manager that owns it. The manager
// implements this; while none is installed, items send no notices, range
// checking is off and run messages go nowhere.
class ProjectContext {
public:
    virtual ~ProjectContext() = default;

    virtual void MarkModified() = 0;
    virtual void Notify(const ChangeNotice& notice) = 0;
    // Whether handling a notice (or the modified mark) may now run code that
    // changes the project; when not, code that keeps what it knows of values
    // across a notice may go on trusting it.
    virtual bool NoticesMayChangeProject() const { return true; }
    virtual HostServices& Host() = 0;

    // Run options and state.
    virtual bool RangeChecking() const = 0;
    virtual bool ModelRunning() const = 0;
    // Reports a run message by category; a halting level throws ERunError or
    // EMatrixError, which callers let pass.
    virtual void ReportRunMessage(int category, const std::string& text) = 0;

    // Project settings.
    virtual bool ShowIDs() const = 0;
    virtual int ReadSettingInteger(const std::string& section, const std::string& key, int defaultValue) const = 0;

    // The run clock's view of the project's temporal data, used when new
    // objects get temporal values.
    virtual bool TemporalData() const = 0;
    virtual int FoundStepCount() const = 0;
    virtual double FirstDate() const = 0;
    virtual double StepLength() const = 0;
    virtual void ComputeRunPeriod() = 0;

    // Deleting an object goes through the manager (it keeps views in step).
    virtual void DeleteObject(TOMEDObject* object) = 0;
};

// A reference field's stored index that is not waiting to be resolved (a
// loaded index, -1 included, waits until UpdatePointers).
inline constexpr int kNoPendingIndex = std::numeric_limits<std::int32_t>::min();

// The installed project manager, or none.
ProjectContext* CurrentContext();
void SetCurrentContext(ProjectContext* context);

class TOMEAbstractObject {
public:
    TOMEAbstractObject();
    virtual ~TOMEAbstractObject();
    TOMEAbstractObject(const TOMEAbstractObject&) = delete;
    TOMEAbstractObject& operator=(const TOMEAbstractObject&) = delete;

    // Index of this item in the main list of its type, -1 when absent.
    virtual int IndexOf() const { return -1; }
    // Both return 0 on success, else LoadErrorCode. The reader knows the
    // file version of the stream.
    virtual std::uint8_t LoadFromStream(TTaggedReader& reader);
    virtual std::uint8_t SaveToStream(TTaggedWriter& writer) const;
    // After a load, replaces each stored list index by the item it names.
    virtual void UpdatePointers() {}

    // Sends (operation, KindCode, 0, 0, this) when notices are due.
    void NotifyChange(std::uint8_t operation) const;
    void BeginUpdate() { UpdateLocked = true; }
    void EndUpdate();

    std::uint8_t LoadErrorCode = 14;
    bool InMainList = false;
    std::uint8_t KindCode = kind::Refresh;
    bool UpdateLocked = false;

protected:
    // True when this item's changes are to be announced.
    bool NoticesDue() const;
    // The compare-then-notify rule of every setter: stores a different value
    // and announces the change.
    template <class T>
    void SetField(T& field, const T& value) {
        if (field == value) return;
        field = value;
        NotifyChange(change::Changed);
    }
    // Removes the item from the main list that owns it (announcing the
    // removal). Every item's destructor ends with this, while the item is
    // still whole for whoever receives the notice.
    void LeaveMainList();
    // Tells the lists that hold this item that fields their look-up indexes
    // are keyed by have changed.
    void KeyFieldsChanged();

private:
    friend class TOMEAbstractList;
    // Where its main list last saw this item; the list checks it before
    // trusting it.
    mutable std::int32_t mainPosition_ = -1;
    // Every list that holds this item, once per entry. When the item is
    // destroyed it drops out of all of them, so no list keeps a dangling
    // entry whatever the cross references said.
    HolderList holders_;
};

}  // namespace dorirav
