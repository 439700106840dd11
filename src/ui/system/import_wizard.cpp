/*
 * Reads a delimited text file into a value and stores it in a chosen data instance, over five
 * wizard pages added in the order file, layout, storage, instance and finish, so their ids run 0
 * to 4. Leaving page 1 reads the file's lines into lines_. Any change on pages 2 and 3 re-parses
 * those lines into value_, then re-applies the time axis and refreshes one preview model that
 * every preview grid shares. validateCurrentPage guards each step by page id. accept stores the
 * value, and with "Import more data" it resets the parse state and goes back to page 1.
 */
#include "ui/system/import_wizard.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "model/calendar.h"
#include "model/items.h"
#include "model/temporal.h"
#include "project/manager.h"
#include "ui/values/date_panel.h"

namespace dorirav {

namespace {

// Upper bound of both start spin boxes.
constexpr int kMaxStart = 100000;
// The values are the indexes of the page 1 format combo items, in the same order, and ReadFile
// compares currentIndex against them.
enum FileFormat { UnknownFormat, CsvFormat, SpaceFormat };

QLabel* Text(const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setWordWrap(true);
    return label;
}

// Radio buttons in a box, the button of index i carrying id i.
QGroupBox* RadioBox(const QString& title, QButtonGroup& group, const QStringList& captions, int checked,
                    bool vertical = true) {
    // The button ids run 0 to n-1 in caption order, and callers cast checkedId straight to their
    // enums, so captions must follow those enums' order. `checked` must be one of these ids,
    // because the button it names is dereferenced.
    auto* box = new QGroupBox(title);
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions[i]);
        group.addButton(button, i);
        layout->addWidget(button);
    }
    group.button(checked)->setChecked(true);
    return box;
}

QSpinBox* StartBox() {
    auto* box = new QSpinBox;
    // Setting the range clamps the initial value up to 1, the same value Restart puts back.
    box->setRange(1, kMaxStart);
    return box;
}

// Where the project's time series start, or the start of this year when it
// has none.
double FirstImportDate(const TOMEManager& manager) {
    // Finds the minimum StartDate over the temporal values that have a time series. value_or on
    // the first match makes the min equal that date, so dates 10 then 7 give 7. Falls back to 1
    // January of the current year, or 0 if that date can't be encoded.
    std::optional<double> first;
    for (const TOMEValue* value : manager.GetFileAccess().Values)
        if (value->IsTemporal() && value->Temporal() != nullptr)
            first = std::min(first.value_or(value->Temporal()->StartDate()), value->Temporal()->StartDate());
    return first.value_or(EncodeDate(QDate::currentDate().year(), 1, 1).value_or(0));
}

}  // namespace

// --- Preview -----------------------------------------------------------------------------

void TImportPreviewModel::Show(const TOMEValue* value) {
    // The model only points at the value, which the wizard owns. The reset makes every view
    // re-read the counts, so Show must follow any change or replacement of the value.
    beginResetModel();
    value_ = value;
    endResetModel();
}

int TImportPreviewModel::rowCount(const QModelIndex& parent) const {
    // With no value the grid still shows one empty cell. A table has no children, so a valid
    // parent gives 0.
    return parent.isValid() ? 0 : value_ != nullptr ? value_->Height() : 1;
}

int TImportPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : value_ != nullptr ? value_->Width() : 1;
}

QVariant TImportPreviewModel::data(const QModelIndex& index, int role) const {
    if (value_ == nullptr || !index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    // Elements are stored column by column: with Height 3, row 1 of column 2 is element 3*2+1 = 7.
    const double element = value_->ElementAt(static_cast<std::size_t>(value_->Height()) * index.column() + index.row());
    return QString::fromStdString(FormatElement(value_->Precision(), element));
}

// Both headers number from 1.
QVariant TImportPreviewModel::headerData(int section, Qt::Orientation, int role) const {
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
}

// --- The wizard ----------------------------------------------------------------------------

TfrmImportWizardDlg::TfrmImportWizardDlg(TOMEManager& manager, HostServices& host, QWidget* parent)
    : QWizard(parent), manager_(manager), host_(host), preview_(new TImportPreviewModel(this)) {
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    addPage(MakeFilePage());
    addPage(MakeLayoutPage());
    addPage(MakeStoragePage());
    addPage(MakeInstancePage());
    addPage(MakeFinishPage());
    // Scales the button sizes by logical DPI against 96, so at 144 DPI they become 135 by 37.
    const double scale = logicalDpiX() / 96.0;
    for (WizardButton button : {BackButton, NextButton, FinishButton, CancelButton})
        this->button(button)->setMinimumSize(static_cast<int>(90 * scale), static_cast<int>(25 * scale));
    connect(this, &QWizard::currentIdChanged, this, &TfrmImportWizardDlg::UpdateCaption);
    // Runs after the pages are built, because instanceBox_ is created in MakeInstancePage.
    FillInstances();
    UpdateCaption();
    resize(640, 520);
}

TfrmImportWizardDlg::~TfrmImportWizardDlg() = default;

void TfrmImportWizardDlg::UpdateCaption() {
    // currentId is -1 before any page is shown, which is clamped to read "Page 1".
    setWindowTitle(QStringLiteral("Import Wizard - Page %1 of %2").arg(std::max(currentId(), 0) + 1).arg(kPageCount));
}

QTableView* TfrmImportWizardDlg::NewPreviewGrid() {
    auto* grid = new QTableView;
    // Every grid uses the same model, so all pages show the current value_.
    grid->setModel(preview_);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows one font height plus 4 pixels tall.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->horizontalHeader()->setDefaultSectionSize(72);
    return grid;
}

QWizardPage* TfrmImportWizardDlg::MakeFilePage() {
    filePage_ = new TImportPage;
    auto* layout = new QVBoxLayout(filePage_);
    auto* welcome = Text("Welcome to the Import Wizard!");
    QFont bold = welcome->font();
    bold.setBold(true);
    welcome->setFont(bold);
    layout->addWidget(welcome);
    layout->addWidget(Text("This wizard will take you through the steps required to import data from a text file."));
    layout->addWidget(Text("First you must select the file to import."));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name")));
    nameBox_ = new QLineEdit;
    nameRow->addWidget(nameBox_, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    nameRow->addWidget(browse);
    layout->addLayout(nameRow);
    layout->addWidget(Text("If you know what format this file is, then select that here."));
    auto* formatRow = new QFormLayout;
    fileFormat_ = new QComboBox;
    fileFormat_->addItems({QStringLiteral("Unknown or raw data"), QStringLiteral("Comma Separated Variable (CSV)"),
                           QStringLiteral("Space delimited data")});
    formatRow->addRow(QStringLiteral("Format"), fileFormat_);
    layout->addLayout(formatRow);
    layout->addStretch();
    // Next is enabled only while the text names an existing regular file. Recheck re-evaluates
    // this on each edit, including the text set by Browse.
    filePage_->complete = [this] { return QFileInfo(nameBox_->text()).isFile(); };
    connect(nameBox_, &QLineEdit::textChanged, filePage_, &TImportPage::Recheck);
    connect(browse, &QPushButton::clicked, this, &TfrmImportWizardDlg::Browse);
    return filePage_;
}

QWizardPage* TfrmImportWizardDlg::MakeLayoutPage() {
    auto* page = new QWizardPage;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text("Now you can select what sort of file this is."));
    auto* controls = new QHBoxLayout;
    separators_ = new QButtonGroup(page);
    controls->addWidget(RadioBox(QStringLiteral("&Format"), *separators_,
                                 {QStringLiteral("Comma delimited"), QStringLiteral("Tab delimited"),
                                  QStringLiteral("Semicolon delimited"), QStringLiteral("Space delimited")},
                                 0));
    auto* start = new QFormLayout;
    startRow_ = StartBox();
    startColumn_ = StartBox();
    start->addRow(QStringLiteral("Start import at row"), startRow_);
    start->addRow(QStringLiteral("Start import at column"), startColumn_);
    transpose_ = new QCheckBox(QStringLiteral("&Transpose data"));
    oneRow_ = new QCheckBox(QStringLiteral("Only one &row"));
    oneColumn_ = new QCheckBox(QStringLiteral("Only one &col"));
    for (QCheckBox* box : {transpose_, oneRow_, oneColumn_}) start->addRow(box);
    controls->addLayout(start);
    layout->addLayout(controls);
    layout->addWidget(NewPreviewGrid(), 1);
    parseStatus_ = new QLabel;
    parseStatus_->setStyleSheet(QStringLiteral("color: #b00000"));
    parseStatus_->setWordWrap(true);
    layout->addWidget(parseStatus_);

    // Every layout change re-parses all of lines_ from scratch, even one spin step.
    connect(separators_, &QButtonGroup::idClicked, this, &TfrmImportWizardDlg::Reparse);
    for (QSpinBox* box : {startRow_, startColumn_})
        connect(box, &QSpinBox::valueChanged, this, &TfrmImportWizardDlg::Reparse);
    for (QCheckBox* box : {transpose_, oneRow_, oneColumn_})
        connect(box, &QCheckBox::toggled, this, &TfrmImportWizardDlg::Reparse);
    return page;
}

QWizardPage* TfrmImportWizardDlg::MakeStoragePage() {
    auto* page = new QWizardPage;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text("How do you want the value to be stored?"));
    auto* controls = new QHBoxLayout;
    precisions_ = new QButtonGroup(page);
    // VP_DOUBLE is used as a button id, so it must lie within the four precision captions.
    controls->addWidget(RadioBox(QStringLiteral("&Precision"), *precisions_,
                                 {QStringLiteral("Byte"), QStringLiteral("Integer"), QStringLiteral("Single"),
                                  QStringLiteral("Double")},
                                 VP_DOUBLE));
    auto* time = new QVBoxLayout;
    temporal_ = new QCheckBox(QStringLiteral("Temporal"));
    time->addWidget(temporal_);
    increments_ = new QButtonGroup(page);
    time->addWidget(RadioBox(QStringLiteral("Increment"), *increments_,
                             {QStringLiteral("Hours"), QStringLiteral("Days"), QStringLiteral("Months"),
                              QStringLiteral("Years")},
                             SK_DAILY, false));
    controls->addLayout(time);
    auto* dates = new QVBoxLayout;
    startPanel_ = new TOMEDatePanel;
    startPanel_->SetWholeCaption(QStringLiteral("Start Time"));
    stopPanel_ = new TOMEDatePanel;
    stopPanel_->SetWholeCaption(QStringLiteral("Stop Time"));
    // The stop date is never edited by hand. ApplyIncrement works it out from the start date and
    // the value's width.
    stopPanel_->SetWholeEnabled(false);
    startPanel_->SetDate(FirstImportDate(manager_));
    dates->addWidget(startPanel_);
    dates->addWidget(stopPanel_);
    controls->addLayout(dates);
    layout->addLayout(controls);
    layout->addWidget(NewPreviewGrid(), 1);

    // Precision changes the parsed elements, so it needs a full re-parse. The time-axis controls
    // below only re-span the existing value.
    connect(precisions_, &QButtonGroup::idClicked, this, &TfrmImportWizardDlg::Reparse);
    connect(temporal_, &QCheckBox::toggled, this, [this] {
        // Enabling runs first, so the increment buttons and start panel match the checkbox before
        // the span is applied.
        UpdateTemporalControls();
        ApplyIncrement();
    });
    connect(increments_, &QButtonGroup::idClicked, this, &TfrmImportWizardDlg::ApplyIncrement);
    connect(startPanel_, &TOMEDatePanel::Changed, this, &TfrmImportWizardDlg::ApplyIncrement);
    return page;
}

QWizardPage* TfrmImportWizardDlg::MakeInstancePage() {
    auto* page = new QWizardPage;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text("The data needs to be attached to a particular data instance in a domain object."));
    layout->addWidget(Text("Data instances are the values for each domain object. These data instances must exist "
                           "before you can import data to them."));
    instanceBox_ = new QComboBox;
    layout->addWidget(instanceBox_);
    layout->addWidget(NewPreviewGrid(), 1);
    return page;
}

QWizardPage* TfrmImportWizardDlg::MakeFinishPage() {
    auto* page = new QWizardPage;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text("Congratulations!  Your data is ready to be imported."));
    layout->addWidget(Text("Press the finish button to complete the import process."));
    importMore_ = new QCheckBox(QStringLiteral("Import more data"));
    layout->addWidget(importMore_);
    layout->addWidget(NewPreviewGrid(), 1);
    return page;
}

void TfrmImportWizardDlg::FillInstances() {
    instanceBox_->clear();
    // Only instances that already have a value are listed. Each item carries the instance pointer
    // as an integer, which Preset and accept look up.
    for (TOMEDataInst* instance : manager_.GetFileAccess().DataInsts)
        if (instance->Value != nullptr)
            instanceBox_->addItem(QString::fromStdString(instance->Value->LocationText()),
                                  QVariant::fromValue(reinterpret_cast<quintptr>(instance)));
    // Starts with no selection, so page 4 makes the user pick unless Preset chose one.
    instanceBox_->setCurrentIndex(-1);
}

void TfrmImportWizardDlg::Preset(TOMEDataInst* instance) {
    // findData gives -1 for an instance that is not listed, which clears the selection.
    instanceBox_->setCurrentIndex(instanceBox_->findData(QVariant::fromValue(reinterpret_cast<quintptr>(instance))));
}

void TfrmImportWizardDlg::Browse() {
    // The dialog opens at the current text and accepts only existing files. Setting the name box
    // re-checks page 1.
    QFileDialog dialog(this, QStringLiteral("Import file"), nameBox_->text());
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("Comma Separated Variable files (*.csv)"),
                           QStringLiteral("Data files (*.dat)"), QStringLiteral("Any files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        nameBox_->setText(dialog.selectedFiles().constFirst());
}

bool TfrmImportWizardDlg::ReadFile() {
    const QString name = nameBox_->text();
    // A false return keeps the wizard on page 1. lines_ is replaced only after a successful read.
    if (name.isEmpty()) {
        host_.ShowMessage(MessageKind::Error, "You must choose a valid file first!");
        return false;
    }
    // The probe open turns an unreadable file into the system's own error text before the lines
    // are read.
    QFile probe(name);
    if (!probe.open(QIODevice::ReadOnly)) {
        host_.ShowMessage(MessageKind::Error, probe.errorString().toStdString());
        return false;
    }
    probe.close();
    std::string error;
    std::optional<std::vector<std::string>> lines = ReadImportLines(name.toStdString(), error);
    if (!lines) {
        host_.ShowMessage(MessageKind::Error, error);
        return false;
    }
    lines_ = std::move(*lines);
    // Only the CSV and space formats force a separator. "Unknown" keeps whatever separator page 2
    // already shows.
    if (fileFormat_->currentIndex() == CsvFormat) separators_->button(static_cast<int>(ImportSeparator::Comma))->setChecked(true);
    if (fileFormat_->currentIndex() == SpaceFormat) separators_->button(static_cast<int>(ImportSeparator::Space))->setChecked(true);
    // Parses at once, so page 2 opens with the preview and any error filled in.
    Reparse();
    return true;
}

void TfrmImportWizardDlg::Reparse() {
    BusyScope busy(host_);
    ImportOptions options;
    // Takes every parse option from the current page 2 and 3 controls.
    options.separator = static_cast<ImportSeparator>(separators_->checkedId());
    options.startRow = startRow_->value();
    options.startColumn = startColumn_->value();
    options.transpose = transpose_->isChecked();
    options.onlyOneRow = oneRow_->isChecked();
    options.onlyOneColumn = oneColumn_->isChecked();
    options.precision = static_cast<ValuePrecType>(precisions_->checkedId());
    ImportResult result = ParseImportedValue(lines_, options);
    // value_ takes whatever the parse produced, and the error text appears in red under the page 2
    // grid.
    value_ = std::move(result.value);
    parseError_ = QString::fromStdString(result.error);
    parseStatus_->setText(parseError_);
    // A new value can change its height and width, so the temporal state and span are recomputed
    // before the preview is shown.
    UpdateTemporalControls();
    ApplyIncrement();
    preview_->Show(value_.get());
}

void TfrmImportWizardDlg::UpdateTemporalControls() {
    // A time axis is offered only for a single-row value. Unchecking a checked box emits toggled,
    // which runs this method and ApplyIncrement once more before returning.
    const bool oneRow = value_ != nullptr && value_->Height() == 1;
    temporal_->setEnabled(oneRow);
    if (!oneRow) temporal_->setChecked(false);
    const bool temporal = temporal_->isChecked();
    for (QAbstractButton* button : increments_->buttons()) button->setEnabled(temporal);
    startPanel_->SetWholeEnabled(temporal);
}

void TfrmImportWizardDlg::ApplyIncrement() {
    // The increment button id is passed as the step kind, so the captions follow that kind's order
    // with SK_DAILY as the default.
    const double step = StepLengthOfKind(increments_->checkedId());
    startPanel_->SetDateScale(step);
    stopPanel_->SetDateScale(step);
    // The span covers one step per column, or a single step without a value. The start date may
    // come back adjusted, so both panels are rewritten from it.
    const ImportSpan span = ImportSpanOf(step, startPanel_->GetDate(), value_ != nullptr ? value_->Width() : 1);
    startPanel_->SetDate(span.start);
    stopPanel_->SetDate(span.stop);
    // The span goes onto the value whether or not Temporal is checked, with the flag passed along.
    if (value_ != nullptr) ApplyImportSpan(*value_, temporal_->isChecked(), step, span);
    preview_->Show(value_.get());
}

bool TfrmImportWizardDlg::validateCurrentPage() {
    // Cases are page ids in addPage order. Pages 2 and 4, the storage and finish pages, always
    // pass.
    switch (currentId()) {
    case 0: return ReadFile();
    case 1:
        if (value_ == nullptr) {
            host_.ShowMessage(MessageKind::Error,
                              "You have not imported a value yet!  Check the filename or the import settings.");
            return false;
        }
        // Re-applies the time axis before page 3, so the value and panels agree when it opens.
        UpdateTemporalControls();
        ApplyIncrement();
        return true;
    case 3:
        // -1 means nothing is chosen, which also holds when no instance has a value.
        if (instanceBox_->currentIndex() < 0) {
            host_.ShowMessage(MessageKind::Error, "You must attach the imported data to a data instance first!");
            return false;
        }
        return true;
    default: return true;
    }
}

void TfrmImportWizardDlg::accept() {
    // With no selection, currentData is invalid and converts to 0, so instance is null.
    auto* instance = reinterpret_cast<TOMEDataInst*>(instanceBox_->currentData().value<quintptr>());
    // Returning without calling the base leaves the wizard open.
    if (value_ == nullptr || instance == nullptr) return;
    {
        // The braces end the busy state before the wizard restarts or closes. A store failure
        // keeps the wizard open with its value.
        BusyScope busy(host_);
        if (!StoreImportedValue(manager_, *instance, *value_)) {
            host_.ShowMessage(MessageKind::Error, "The imported value is too large to be stored.");
            return;
        }
    }
    if (importMore_->isChecked()) {
        Restart();
        return;
    }
    QWizard::accept();
}

void TfrmImportWizardDlg::Restart() {
    // Clears the parsed value and lines. The preview is pointed at nullptr before the next
    // repaint.
    value_.reset();
    lines_.clear();
    parseError_.clear();
    parseStatus_->clear();
    preview_->Show(nullptr);
    instanceBox_->setCurrentIndex(-1);
    // Signals are blocked so these resets don't re-parse the empty lines. The file name, format,
    // separator, precision, time settings and "Import more data" keep their values.
    for (QSpinBox* box : {startRow_, startColumn_}) {
        const QSignalBlocker quiet(box);
        box->setValue(1);
    }
    for (QCheckBox* box : {transpose_, oneRow_, oneColumn_}) {
        const QSignalBlocker quiet(box);
        box->setChecked(false);
    }
    // Goes back to page 1, where Next again requires an existing file.
    restart();
}

}  // namespace dorirav
