#pragma once
// The message log view: the run messages logged so far, one row each, with
// a pop-up command that clears them.

#include "runtime/run_messages.h"
#include "ui/frame/mdi_child.h"

class QMenu;
class QTreeWidget;

namespace dorirav {

class TfrmMessageLogView : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    TfrmMessageLogView();

    // Adds the row of a message that has just joined the log.
    void Append(const RunMessage& message);
    // Empties the list and the run message log.
    void ClearAll();
    int RowCount() const;

    void CommitEdits() override {}

private:
    void Fill();

    QTreeWidget* lbMessages;
    QMenu* popupMenu_;
};

}  // namespace dorirav
