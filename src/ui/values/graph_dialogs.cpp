/*
 * Builds the dialogs that start graphs and the steps that put a new graph on screen. The function
 * series dialog offers the functions in table order, a source box whose first entry stands for
 * every series, and a period box that is enabled only for functions that take a period. The
 * multi-graph dialog lists every data instance whose value is a one-row matrix with a template,
 * and keeps a vector of those instances in list-row order. It prechecks the ones selected in the
 * active view and enables its Create button only while something is checked.
 * ShowMultiGraphSelection runs that dialog modally, CreateMultiGraph builds a view from the
 * checked instances, and ShowNewGraph places the view in the frame.
 */
#include "ui/values/graph_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"

namespace dorirav {

namespace {

// Shared button row for both dialogs. Ok and Cancel end the dialog through accept and reject, and
// Help is shown but disabled. An empty caption keeps Qt's own Ok text.
QDialogButtonBox* OkCancelHelp(QDialog& dialog, const QString& okCaption = {}) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    if (!okCaption.isEmpty()) buttons->button(QDialogButtonBox::Ok)->setText(okCaption);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// --- Function series ---------------------------------------------------------------------

TfrmAddFunctionSeriesDlg::TfrmAddFunctionSeriesDlg(const QStringList& seriesTitles, QWidget* parent)
    : QDialog(parent), functions_(new QListWidget()), source_(new QComboBox()), period_(new QSpinBox()) {
    setWindowTitle(QStringLiteral("Add New Function Series"));
    // Rows follow the order of GraphFunctions, so Function() can cast the current row straight to
    // the enum. This works only while that table lists the enum values in order.
    for (const GraphFunctionInfo& info : GraphFunctions()) functions_->addItem(QString::fromUtf8(info.caption));
    functions_->setViewMode(QListView::IconMode);
    functions_->setFlow(QListView::LeftToRight);
    functions_->setWrapping(true);
    functions_->setResizeMode(QListView::Adjust);
    functions_->setGridSize(QSize(110, 28));
    functions_->setMovement(QListView::Static);
    functions_->setCurrentRow(0);
    auto* group = new QGroupBox(QStringLiteral("Function Type"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(functions_);

    // The "Every series" entry sits at index 0, so each series title is one row below its series
    // index. Source() subtracts 1 from the row: -1 means every series, and any other value is the
    // series position.
    source_->addItem(QStringLiteral("Every series"));
    source_->addItems(seriesTitles);
    period_->setRange(1, 100000);
    period_->setValue(7);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("&Series:"), source_);
    form->addRow(QStringLiteral("&Period (points):"), period_);
    // Called once after connecting so that the period box starts in the right state for row 0.
    // That row is Add, which takes no period, so the box starts disabled.
    const auto updatePeriod = [this] { period_->setEnabled(FunctionInfo(Function()).usesPeriod); };
    connect(functions_, &QListWidget::currentRowChanged, this, updatePeriod);
    updatePeriod();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(form);
    layout->addWidget(OkCancelHelp(*this));
    resize(520, 370);
}

GraphFunction TfrmAddFunctionSeriesDlg::Function() const {
    // currentRow is -1 when no row is selected. The clamp turns that into the first function and
    // also keeps any row past the table in range.
    return static_cast<GraphFunction>(std::clamp(functions_->currentRow(), 0, kGraphFunctionCount - 1));
}

int TfrmAddFunctionSeriesDlg::Source() const { return source_->currentIndex() - 1; }

int TfrmAddFunctionSeriesDlg::Period() const { return period_->value(); }

// --- Multi-graph -------------------------------------------------------------------------

TfrmMultiGraphDataDlg::TfrmMultiGraphDataDlg(TOMEManager& manager, TfrmKARUMDIChild* activeView, QWidget* parent)
    : QDialog(parent), dataList_(new QListWidget()) {
    setWindowTitle(QStringLiteral("Select Multiple Data To Graph"));
    // Each list item is created together with a push into instances_, so row r of dataList_ and
    // instances_[r] always name the same instance. The presetting below and CheckedInstances both
    // rely on this.
    for (TOMEDObject* object : manager.GetFileAccess().DObjects)
        for (TOMEDataInst* instance : object->DataInstances) {
            const TOMEValue* value = instance->Value;
            // Skipped are instances with no value, values that are not one-row matrices, and
            // instances without a template (the template supplies the item's text).
            if (value == nullptr || !value->IsMatrix() || value->Height() != 1 || instance->DataTemplate == nullptr)
                continue;
            // The item reads "template - object - class". When the object has no class, the class
            // part is empty.
            const std::string line = instance->DataTemplate->TemplateText() + " - " + object->ObjectName() + " - " +
                                     (object->Class != nullptr ? object->Class->ClassName() : std::string());
            auto* item = new QListWidgetItem(QString::fromStdString(line), dataList_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            instances_.push_back(instance);
        }
    // Only instances already in this list can be prechecked. Selected instances that were filtered
    // out above are ignored, and nothing is checked when the active view reports no selection.
    std::vector<TOMEDataInst*> selected;
    if (activeView != nullptr && activeView->GetSelectedDataInstances(selected))
        for (std::size_t row = 0; row < instances_.size(); ++row)
            if (std::find(selected.begin(), selected.end(), instances_[row]) != selected.end())
                dataList_->item(static_cast<int>(row))->setCheckState(Qt::Checked);

    auto* group = new QGroupBox(QStringLiteral("Available Data Suitable For Graphing"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(dataList_);
    QDialogButtonBox* buttons = OkCancelHelp(*this, QStringLiteral("Create &Graph"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    // The Create button is the Ok button under a new caption. Pressing it accepts the dialog.
    create_ = buttons->button(QDialogButtonBox::Ok);
    create_->setDefault(true);
    // Checking or unchecking an item emits itemChanged, so the button's state follows every check.
    connect(dataList_, &QListWidget::itemChanged, this, &TfrmMultiGraphDataDlg::UpdateCreateButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    UpdateCreateButton();
    resize(520, 380);
}

void TfrmMultiGraphDataDlg::showEvent(QShowEvent* event) {
    UpdateCreateButton();
    QDialog::showEvent(event);
}

// Enabled exactly when at least one row is checked. It is called from the constructor, on every
// check change and again in showEvent.
void TfrmMultiGraphDataDlg::UpdateCreateButton() { create_->setEnabled(!CheckedInstances().empty()); }

std::vector<TOMEDataInst*> TfrmMultiGraphDataDlg::CheckedInstances() const {
    std::vector<TOMEDataInst*> checked;
    for (std::size_t row = 0; row < instances_.size(); ++row)
        if (dataList_->item(static_cast<int>(row))->checkState() == Qt::Checked) checked.push_back(instances_[row]);
    return checked;
}

void ShowNewGraph(TfrmKARUMDIParent& frame, TfrmGraphView& view) {
    frame.AddView(&view);
    view.Ready = true;
    view.SetTimeLabels();
    QMdiArea* area = view.mdiArea();
    if (area == nullptr) {
        view.show();
        return;
    }
    // Room enough to read, kept inside the document area.
    const QSize room = area->viewport()->size();
    // Grows the view to at least three fifths of the viewport's width and three quarters of its
    // height, then caps it at the viewport. Example: in a 1000×800 viewport, a 400×300 view
    // becomes 600×600.
    view.resize(view.size().expandedTo(QSize(room.width() * 3 / 5, room.height() * 3 / 4)).boundedTo(room));
    view.show();
    // Pulls the window back inside the viewport. The max(0, …) keeps the clamp's upper bound from
    // dropping below 0 when the view is as wide or as tall as the viewport.
    view.move(std::clamp(view.x(), 0, std::max(0, room.width() - view.width())),
              std::clamp(view.y(), 0, std::max(0, room.height() - view.height())));
    area->setActiveSubWindow(&view);
}

TfrmGraphView* CreateMultiGraph(TfrmKARUMDIParent& frame, const std::vector<TOMEDataInst*>& instances) {
    // AddValueSeries can refuse an instance (already plotted, or not a one-row matrix). If every
    // instance is refused, the empty view is deleted and null is returned instead of showing a
    // blank graph.
    auto* view = new TfrmGraphView(frame);
    for (TOMEDataInst* instance : instances)
        if (instance->Value != nullptr)
            view->AddValueSeries(instance->Value, QString::fromStdString(instance->Value->LocationText()));
    if (view->SeriesCount() == 0) {
        delete view;
        return nullptr;
    }
    ShowNewGraph(frame, *view);
    return view;
}

void ShowMultiGraphSelection(TfrmKARUMDIParent& frame, TfrmKARUMDIChild* view) {
    // The dialog lives on the stack and exec blocks until it closes. The graph is built only on
    // Create, and the returned view is not used here.
    TfrmMultiGraphDataDlg dialog(frame.Manager(), view, &frame);
    if (dialog.exec() == QDialog::Accepted) CreateMultiGraph(frame, dialog.CheckedInstances());
}

}  // namespace dorirav
