#include "ui/values/graph_dialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"

namespace dorirav {

namespace {

enum ConfigureColumn { TitleColumn, ColourColumn, WidthColumn, StyleColumn };

const std::array<std::pair<Qt::PenStyle, const char*>, 5> kPenStyles = {{
    {Qt::SolidLine, "Solid"},
    {Qt::DashLine, "Dash"},
    {Qt::DotLine, "Dot"},
    {Qt::DashDotLine, "Dash dot"},
    {Qt::DashDotDotLine, "Dash dot dot"},
}};

QDialogButtonBox* OkCancelHelp(QDialog& dialog, const QString& okCaption = {}) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    if (!okCaption.isEmpty()) buttons->button(QDialogButtonBox::Ok)->setText(okCaption);
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// --- Configure ----------------------------------------------------------------------

TGraphConfigureDlg::TGraphConfigureDlg(const GraphSettings& settings, QWidget* parent)
    : QDialog(parent),
      title_(new QLineEdit(settings.title)),
      bottomTitle_(new QLineEdit(settings.bottomTitle)),
      leftTitle_(new QLineEdit(settings.leftTitle)),
      table_(new QTableWidget(static_cast<int>(settings.series.size()), 4)) {
    setWindowTitle(QStringLiteral("Configure Graph"));
    auto* titles = new QFormLayout();
    titles->addRow(QStringLiteral("&Title:"), title_);
    titles->addRow(QStringLiteral("&Bottom axis:"), bottomTitle_);
    titles->addRow(QStringLiteral("&Left axis:"), leftTitle_);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Series"), QStringLiteral("Colour"), QStringLiteral("Width"), QStringLiteral("Style")});
    table_->horizontalHeader()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    for (int row = 0; row < table_->rowCount(); ++row) {
        const GraphSeriesStyle& style = settings.series[static_cast<std::size_t>(row)];
        table_->setItem(row, TitleColumn, new QTableWidgetItem(style.title));
        colours_.push_back(style.colour);
        auto* colour = new QPushButton();
        table_->setCellWidget(row, ColourColumn, colour);
        connect(colour, &QPushButton::clicked, this, [this, row] { ChooseColour(row); });
        SetSeriesColour(row, style.colour);
        auto* width = new QSpinBox();
        width->setRange(1, 20);
        width->setValue(style.width);
        table_->setCellWidget(row, WidthColumn, width);
        auto* pen = new QComboBox();
        for (const auto& [penStyle, caption] : kPenStyles) pen->addItem(QString::fromUtf8(caption), int(penStyle));
        pen->setCurrentIndex(std::max(0, pen->findData(int(style.style))));
        table_->setCellWidget(row, StyleColumn, pen);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(titles);
    layout->addWidget(table_);
    layout->addWidget(OkCancelHelp(*this));
    resize(520, 320);
}

void TGraphConfigureDlg::SetSeriesColour(int row, const QColor& colour) {
    if (row < 0 || row >= table_->rowCount()) return;
    colours_[static_cast<std::size_t>(row)] = colour;
    auto* button = static_cast<QPushButton*>(table_->cellWidget(row, ColourColumn));
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(colour.name()));
    button->setToolTip(colour.name());
}

void TGraphConfigureDlg::ChooseColour(int row) {
    const QColor chosen = QColorDialog::getColor(colours_[static_cast<std::size_t>(row)], this);
    if (chosen.isValid()) SetSeriesColour(row, chosen);
}

GraphSettings TGraphConfigureDlg::Settings() const {
    GraphSettings settings{title_->text(), bottomTitle_->text(), leftTitle_->text(), {}};
    for (int row = 0; row < table_->rowCount(); ++row) {
        const auto* width = static_cast<QSpinBox*>(table_->cellWidget(row, WidthColumn));
        const auto* pen = static_cast<QComboBox*>(table_->cellWidget(row, StyleColumn));
        settings.series.push_back({table_->item(row, TitleColumn)->text(), colours_[static_cast<std::size_t>(row)],
                                   width->value(), static_cast<Qt::PenStyle>(pen->currentData().toInt())});
    }
    return settings;
}

// --- Function series ---------------------------------------------------------------------

TfrmAddFunctionSeriesDlg::TfrmAddFunctionSeriesDlg(const QStringList& seriesTitles, QWidget* parent)
    : QDialog(parent), functions_(new QListWidget()), source_(new QComboBox()), period_(new QSpinBox()) {
    setWindowTitle(QStringLiteral("Add New Function Series"));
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

    source_->addItem(QStringLiteral("Every series"));
    source_->addItems(seriesTitles);
    period_->setRange(1, 100000);
    period_->setValue(7);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("&Series:"), source_);
    form->addRow(QStringLiteral("&Period (points):"), period_);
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
    return static_cast<GraphFunction>(std::clamp(functions_->currentRow(), 0, kGraphFunctionCount - 1));
}

int TfrmAddFunctionSeriesDlg::Source() const { return source_->currentIndex() - 1; }

int TfrmAddFunctionSeriesDlg::Period() const { return period_->value(); }

// --- Multi-graph -------------------------------------------------------------------------

TfrmMultiGraphDataDlg::TfrmMultiGraphDataDlg(TOMEManager& manager, TfrmKARUMDIChild* activeView, QWidget* parent)
    : QDialog(parent), dataList_(new QListWidget()) {
    setWindowTitle(QStringLiteral("Select Multiple Data To Graph"));
    for (TOMEDObject* object : manager.GetFileAccess().DObjects)
        for (TOMEDataInst* instance : object->DataInstances) {
            const TOMEValue* value = instance->Value;
            if (value == nullptr || !value->IsMatrix() || value->Height() != 1 || instance->DataTemplate == nullptr)
                continue;
            const std::string line = instance->DataTemplate->TemplateText() + " - " + object->ObjectName() + " - " +
                                     (object->Class != nullptr ? object->Class->ClassName() : std::string());
            auto* item = new QListWidgetItem(QString::fromStdString(line), dataList_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            instances_.push_back(instance);
        }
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
    create_ = buttons->button(QDialogButtonBox::Ok);
    create_->setDefault(true);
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
    view.resize(view.size().expandedTo(QSize(room.width() * 3 / 5, room.height() * 3 / 4)).boundedTo(room));
    view.show();
    view.move(std::clamp(view.x(), 0, std::max(0, room.width() - view.width())),
              std::clamp(view.y(), 0, std::max(0, room.height() - view.height())));
    area->setActiveSubWindow(&view);
}

TfrmGraphView* CreateMultiGraph(TfrmKARUMDIParent& frame, const std::vector<TOMEDataInst*>& instances) {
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
    TfrmMultiGraphDataDlg dialog(frame.Manager(), view, &frame);
    if (dialog.exec() == QDialog::Accepted) CreateMultiGraph(frame, dialog.CheckedInstances());
}

}  // namespace dorirav
