#include "ui/values/value_views.h"

#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/values/numeric_view.h"
#include "ui/values/value_dialogs.h"

namespace dorirav {

void RegisterValueViews(TfrmKARUMDIParent& frame) {
    frame.RegisterView(view_kind::Numeric, [](TfrmKARUMDIParent& owner) { return new TfrmNumericView(owner); });
    ViewEntryPoints& open = frame.EntryPoints();
    open.numeric = [&frame](TOMEValue& value, const QString& title) -> TfrmKARUMDIChild* {
        auto* view = qobject_cast<TfrmNumericView*>(frame.OpenView(view_kind::Numeric, &value));
        if (view == nullptr) return nullptr;
        view->SetTitlePrefix(title);
        view->ProjectChanged(kind::Refresh, nullptr);
        return view;
    };
    open.resizeMatrix = [&frame](TOMEValue& value) {
        TfrmResizeMatrixDlg dialog(frame.Host(), &frame);
        dialog.Prepare(value);
        return dialog.exec() == QDialog::Accepted;
    };
    open.editScalars = [&frame](TOMEDObject& object) {
        TfrmEditScalarsDlg dialog(frame.Host(), &frame);
        dialog.Prepare(object);
        return dialog.exec() == QDialog::Accepted;
    };
}

}  // namespace dorirav
