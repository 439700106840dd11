/*
 * Builds the five-page tools view and wires each page's controls to the host proxy, the settings
 * editor and the importer functions. Data Importer and Scalar importer pages share the same flow:
 * a class choice fills a template choice and an object check list, and the checked objects' IDs go
 * with the chosen names to the importer. The importer returns counts and an ImportLog, which is
 * shown in a memo and the status line. The debug pages and the value grid mirror what those fills
 * and imports produced. Every message goes through ShowMessage, and the watched holder window
 * clears the host's status bar when the view closes.
 */
#include "tools_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <sstream>

namespace zividirir {

namespace {

constexpr const char* kCsvFilter = "Comma Separated Values (*.csv)";

// Makes an unwrapped plain text area named for lookup, so long CSV lines and log lines stay on one
// line each.
QPlainTextEdit* Memo(const char* name, bool readOnly = false) {
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QString::fromLatin1(name));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setReadOnly(readOnly);
    return memo;
}

// A hidden information text that its button shows and hides.
QTextEdit* InformationText(const QString& html, QPushButton* button) {
    auto* text = new QTextEdit;
    text->setReadOnly(true);
    text->setHtml(html);
    text->hide();
    // Each press toggles the text, so the same button both opens and closes it; the text is
    // parented by the layout it is later added to.
    QObject::connect(button, &QPushButton::clicked, text, [text] { text->setVisible(!text->isVisible()); });
    return text;
}

// Wraps a layout in a bare widget so it can be added as a tab page.
QWidget* Page(QLayout* layout) {
    auto* page = new QWidget;
    page->setLayout(layout);
    return page;
}

// Sets every entry of a check list at once; used by the "All objects" boxes, and it overrides any
// single checks made before.
void SetAllChecked(QListWidget* list, bool checked) {
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Converts with Qt's standard UTF-8 reading of std::string.
QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// host_ is declared before settings_, so it is already built when settings_ is given it.
ToolsView::ToolsView(DoriravRequest request, QWidget* parent) : QWidget(parent), host_(request), settings_(host_) {
    setObjectName(QStringLiteral("TfrmToolsForm"));
    setWindowTitle(QStringLiteral("vUVO tools  - miscalleaneous helpful stuff for model developers"));
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("ToolPages"));
    pages_->setTabPosition(QTabWidget::West);
    pages_->addTab(MakeDataImporterPage(), QStringLiteral("Data Importer"));
    pages_->addTab(MakeDebugPage(), QStringLiteral("Debug"));
    pages_->addTab(MakeDataLinksPage(), QStringLiteral("DataLinks"));
    pages_->addTab(MakeSettingsPage(), QStringLiteral("Settings"));
    pages_->addTab(MakeScalarPage(), QStringLiteral("Scalar importer"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    status_ = new QLabel(QStringLiteral("(status)"));
    status_->setObjectName(QStringLiteral("StatusLine"));
    layout->addWidget(status_);
    // The pages must exist first, because FillClasses fills the class combos that the page
    // builders created.
    FillClasses();
    // Finds the window that holds the view now; event() repeats this whenever the view is
    // reparented.
    WatchHolder();
}

QWidget* ToolsView::MakeDataImporterPage() {
    auto* inner = new QTabWidget;
    inner->setObjectName(QStringLiteral("ImporterPages"));
    auto* intro = new QLabel(QStringLiteral(
        "<h2>Data Importer</h2><p>Fills one data template of many objects from comma-separated files, "
        "one file per object named [template][object].csv.</p><p>Choose a class, a data template and the objects, "
        "point at any file in the folder that holds them and press Import.</p>"));
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    inner->addTab(intro, QStringLiteral("Intro"));

    classCombo_ = new QComboBox;
    classCombo_->setObjectName(QStringLiteral("ClassCombo"));
    auto* classes = new QVBoxLayout;
    classes->addWidget(new QLabel(QStringLiteral("Select from classes...")));
    classes->addWidget(classCombo_);
    classes->addStretch();
    inner->addTab(Page(classes), QStringLiteral("Classes"));
    // activated fires only on a user's choice, not on setCurrentIndex, so code that selects a
    // class must call ClassChosen itself, as RestoreFrom does.
    connect(classCombo_, &QComboBox::activated, this, &ToolsView::ClassChosen);

    dtCombo_ = new QComboBox;
    dtCombo_->setObjectName(QStringLiteral("DTCombo"));
    auto* templates = new QVBoxLayout;
    templates->addWidget(new QLabel(QStringLiteral("Select data template...")));
    templates->addWidget(dtCombo_);
    templates->addStretch();
    inner->addTab(Page(templates), QStringLiteral("Data Templates"));

    objectList_ = new QListWidget;
    objectList_->setObjectName(QStringLiteral("ObjectCheckListBox"));
    allObjects_ = new QCheckBox(QStringLiteral("All objects"));
    // The box drives the list only one way: checking single entries by hand does not change the
    // box.
    connect(allObjects_, &QCheckBox::toggled, this, [this](bool checked) { SetAllChecked(objectList_, checked); });
    auto* objects = new QVBoxLayout;
    objects->addWidget(new QLabel(QStringLiteral("Select objects to import to...")));
    objects->addWidget(objectList_);
    objects->addWidget(allObjects_);
    inner->addTab(Page(objects), QStringLiteral("Objects"));

    folderEdit_ = new QLineEdit;
    folderEdit_->setObjectName(QStringLiteral("Edit1"));
    auto* browse = new QPushButton(QStringLiteral("<< Where to look for CSV files?"));
    connect(browse, &QPushButton::clicked, this, [this] {
        // The dialog opens at whatever the edit holds, and the chosen file's full path replaces
        // it; ImportMatrices later keeps only the folder part.
        const QString file = QFileDialog::getOpenFileName(this, QString(), folderEdit_->text(), tr(kCsvFilter));
        // A cancelled dialog returns an empty string, which leaves the edit unchanged.
        if (!file.isEmpty()) folderEdit_->setText(file);
    });
    transpose_ = new QCheckBox(QStringLiteral("Transpose after import"));
    transpose_->setObjectName(QStringLiteral("TransposeCheckBox"));
    auto* importButton = new QPushButton(QStringLiteral("Import"));
    importButton->setObjectName(QStringLiteral("ImportButton"));
    connect(importButton, &QPushButton::clicked, this, &ToolsView::ImportMatrices);
    auto* informationButton = new QPushButton(QStringLiteral("Information"));
    QTextEdit* information = InformationText(QStringLiteral(
        "<p>The data files are CSV, one matrix row per line; for a 3 x 2 matrix:<br>10.02,11.43,26.38<br>"
        "10.10,12.30,29.01</p><p>Files should be named [DTname][ObjectName].csv, for example OFSinit027RP.csv. "
        "Point at any file in the folder that holds them.</p><p>A file that cannot be used is reported and the "
        "importer goes on with the other objects. The value becomes a matrix of double precision. Long lines may "
        "be imported transposed with \"Transpose after import\". Everything is written to the log.</p>"),
        informationButton);
    auto* go = new QVBoxLayout;
    auto* where = new QHBoxLayout;
    where->addWidget(folderEdit_, 1);
    where->addWidget(browse);
    go->addWidget(new QLabel(QStringLiteral("Go!")));
    go->addLayout(where);
    go->addWidget(transpose_);
    go->addWidget(importButton);
    go->addWidget(informationButton);
    go->addWidget(information, 1);
    go->addStretch();
    inner->addTab(Page(go), QStringLiteral("Go go go"));

    // The only memo on the importer pages that the user may edit; Save writes it as it currently
    // stands.
    log_ = Memo("Memo1");
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    connect(clear, &QPushButton::clicked, log_, &QPlainTextEdit::clear);
    auto* save = new QPushButton(QStringLiteral("Save"));
    connect(save, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("Text (*.txt)"));
        // Cancelling the dialog skips the save entirely.
        if (!file.isEmpty()) SaveLog(file);
    });
    auto* logPage = new QVBoxLayout;
    logPage->addWidget(log_);
    auto* logButtons = new QHBoxLayout;
    logButtons->addWidget(clear);
    logButtons->addWidget(save);
    logButtons->addStretch();
    logPage->addLayout(logButtons);
    inner->addTab(Page(logPage), QStringLiteral("Log"));
    return inner;
}

QWidget* ToolsView::MakeDebugPage() {
    auto* inner = new QTabWidget;
    // Read-only mirrors that FillClassItems writes: the template names and the object IDs of the
    // chosen class.
    dtIndexMemo_ = Memo("dtidxmemo", true);
    objectIndexMemo_ = Memo("objidxmemo", true);
    classGrid_ = new QTableWidget;
    classGrid_->setObjectName(QStringLiteral("ClassStringGrid"));
    fileMemo_ = Memo("Memo2", true);
    debugMemo_ = Memo("DebugMemo", true);
    inner->addTab(dtIndexMemo_, QStringLiteral("DTs"));
    inner->addTab(objectIndexMemo_, QStringLiteral("objects"));
    // This grid is filled by FillValueGrid; it and the file memo get tabs without titles.
    inner->addTab(classGrid_, QString());
    inner->addTab(fileMemo_, QString());
    inner->addTab(debugMemo_, QStringLiteral("Log"));
    return inner;
}

QWidget* ToolsView::MakeDataLinksPage() {
    linksMemo_ = Memo("DLLmemo", true);
    auto* list = new QPushButton(QStringLiteral("List data links"));
    list->setObjectName(QStringLiteral("ListLinksButton"));
    // Each press replaces the memo's text with a fresh listing.
    connect(list, &QPushButton::clicked, this, &ToolsView::ListDataLinks);
    auto* informationButton = new QPushButton(QStringLiteral("Information"));
    QTextEdit* information = InformationText(
        QStringLiteral("<p><b>Data Links Lister</b></p><p>Lists every data link of the project as comma-separated "
                       "text to paste into a spreadsheet, in the form destination_object, "
                       "destination_datatemplate, source_object, source_datatemplate.</p>"),
        informationButton);
    auto* layout = new QVBoxLayout;
    layout->addWidget(linksMemo_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(list);
    buttons->addWidget(informationButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(information);
    return Page(layout);
}

QWidget* ToolsView::MakeSettingsPage() {
    auto* inner = new QTabWidget;
    sectionCombo_ = new QComboBox;
    sectionCombo_->setObjectName(QStringLiteral("SectionCombo"));
    // Both combos are editable so that a section or key not yet in the file can be typed and
    // written.
    sectionCombo_->setEditable(true);
    nameCombo_ = new QComboBox;
    nameCombo_->setObjectName(QStringLiteral("NameCombo"));
    nameCombo_->setEditable(true);
    valueEdit_ = new QLineEdit;
    valueEdit_->setObjectName(QStringLiteral("ValueEdit"));
    auto* read = new QPushButton(QStringLiteral("read (refresh)"));
    connect(read, &QPushButton::clicked, this, &ToolsView::ReadSetting);
    auto* write = new QPushButton(QStringLiteral("write (update)"));
    connect(write, &QPushButton::clicked, this, &ToolsView::WriteSetting);
    safetyCatch_ = new QCheckBox(QStringLiteral("write lock engaged"));
    safetyCatch_->setObjectName(QStringLiteral("SafetyCatch"));
    // Starts checked, which is the locked state; the toggled handler runs only when the user
    // changes it.
    safetyCatch_->setChecked(true);
    connect(safetyCatch_, &QCheckBox::toggled, this, [this](bool checked) {
        // SetLocked returns a message only when it has something to report; otherwise nothing is
        // shown.
        if (const std::optional<std::string> message = settings_.SetLocked(checked)) ShowMessage(Text(*message));
    });
    auto* informationButton = new QPushButton(QStringLiteral("Information"));
    QTextEdit* information = InformationText(
        QStringLiteral("<p>Reads and writes single entries of the project's settings file: choose or type a "
                       "section and a key, then read or write the value. Other plug-ins keep their settings "
                       "there under sections of their own.</p><p>Writing is locked until the lock is "
                       "released.</p>"),
        informationButton);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Section"), sectionCombo_);
    form->addRow(QStringLiteral("Name"), nameCombo_);
    form->addRow(QStringLiteral("Value"), valueEdit_);
    auto* buttons = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{read, write, informationButton, safetyCatch_})
        buttons->addWidget(widget);
    auto* layout = new QVBoxLayout;
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(information);
    layout->addStretch();
    inner->addTab(Page(layout), QStringLiteral("ReadWrite"));
    // These two tabs are empty placeholders with no controls.
    inner->addTab(new QWidget, QStringLiteral("Export"));
    inner->addTab(new QWidget, QStringLiteral("Import"));
    return inner;
}

QWidget* ToolsView::MakeScalarPage() {
    auto* inner = new QTabWidget;
    scalarClassCombo_ = new QComboBox;
    scalarClassCombo_->setObjectName(QStringLiteral("ScalarClassCB"));
    // The scalar page has its own class, template and object choices, independent of the Data
    // Importer page.
    connect(scalarClassCombo_, &QComboBox::activated, this, &ToolsView::ScalarClassChosen);
    scalarDTCombo_ = new QComboBox;
    scalarDTCombo_->setObjectName(QStringLiteral("ScalarDTCB"));
    scalarObjects_ = new QListWidget;
    scalarObjects_->setObjectName(QStringLiteral("ScalarObjectsCheckList"));
    allScalar_ = new QCheckBox(QStringLiteral("All objects"));
    allScalar_->setObjectName(QStringLiteral("AllScalarCheck"));
    connect(allScalar_, &QCheckBox::toggled, this, [this](bool checked) { SetAllChecked(scalarObjects_, checked); });
    auto* importButton = new QPushButton(QStringLiteral("import from file...."));
    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), tr(kCsvFilter));
        // The file is read and imported at once; a cancelled dialog does nothing.
        if (!file.isEmpty()) ImportScalarFile(file);
    });
    scalarFileMemo_ = Memo("ScalarCSVMemo", true);
    auto* example = new QTextEdit;
    example->setReadOnly(true);
    example->setPlainText(QStringLiteral("Files should look like this:\n\n027RP,3.141592\n034RP,0.707107\n\netc."));
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("choose class")));
    left->addWidget(scalarClassCombo_);
    left->addWidget(new QLabel(QStringLiteral("choose data template")));
    left->addWidget(scalarDTCombo_);
    left->addWidget(new QLabel(QStringLiteral("select objects")));
    left->addWidget(scalarObjects_, 1);
    left->addWidget(allScalar_);
    left->addWidget(importButton);
    auto* right = new QVBoxLayout;
    right->addWidget(scalarFileMemo_, 1);
    right->addWidget(example);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    inner->addTab(Page(columns), QStringLiteral("class / datatemp"));
    // Not read-only: the transcript gathers a banner, the log lines and the messages of every
    // scalar import and is never cleared by the code.
    scalarLog_ = Memo("ScalarImportLogMemo");
    inner->addTab(scalarLog_, QStringLiteral("Transcript"));
    scalarDTIndexMemo_ = Memo("ScalarDTIdxMemo", true);
    scalarObjectIndexMemo_ = Memo("ScalarObjIdxMemo", true);
    auto* debug = new QHBoxLayout;
    debug->addWidget(scalarDTIndexMemo_);
    debug->addWidget(scalarObjectIndexMemo_);
    inner->addTab(Page(debug), QStringLiteral("debug"));
    return inner;
}

// Every message is kept in messages_, shown in the view's status line and sent to the host's
// status bar; statusShown_ marks that the host's bar now holds text from this view.
void ToolsView::ShowMessage(const QString& text) {
    messages_.append(text);
    status_->setText(text);
    host_.ShowStatus(text.toStdString());
    statusShown_ = true;
}

// The view looks for the nearest ancestor that is an MDI child window or a top-level window and
// filters its events. The filter on the previous holder is removed first, so that after a reparent
// only the current holder is watched. With no such ancestor, holder_ stays null and nothing is
// watched.
void ToolsView::WatchHolder() {
    if (holder_ != nullptr) holder_->removeEventFilter(this);
    holder_ = nullptr;
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget())
        if (ancestor->inherits("QMdiSubWindow") || ancestor->isWindow()) {
            holder_ = ancestor;
            ancestor->installEventFilter(this);
            return;
        }
}

bool ToolsView::event(QEvent* event) {
    // Reparenting can move the view into another child window, so the holder is looked up again.
    if (event->type() == QEvent::ParentChange) WatchHolder();
    return QWidget::event(event);
}

bool ToolsView::eventFilter(QObject* watched, QEvent* event) {
    // Hidden by itself, not with the main window: the view is closing.
    if (watched == holder_ && event->type() == QEvent::Hide && holder_->isHidden() && statusShown_) {
        statusShown_ = false;
        host_.ShowStatus({});
    }
    return QWidget::eventFilter(watched, event);
}

// Lines go to the given memo. Each message goes through ShowMessage, so the status line ends on
// the last one and every one is kept in messages_.
void ToolsView::ShowLog(const ImportLog& log, QPlainTextEdit* memo) {
    for (const std::string& line : log.lines) memo->appendPlainText(Text(line));
    for (const std::string& message : log.messages) ShowMessage(Text(message));
}

// The chosen class IDs are taken before the combos are cleared and reselected by ID afterwards. A
// class that has gone gives findData -1, which leaves that combo with no current item. The object
// lists and template combos are not refilled here.
void ToolsView::FillClasses() {
    const std::int32_t matrixClass = ChosenClassID(classCombo_);
    const std::int32_t scalarClass = ChosenClassID(scalarClassCombo_);
    classCombo_->clear();
    scalarClassCombo_->clear();
    const std::int32_t count = host_.ClassCount();
    // An empty project leaves both combos empty and says so in the debug log and the status line.
    if (count < 1) {
        debugMemo_->appendPlainText(QStringLiteral("No classes exist"));
        ShowMessage(QStringLiteral("No classes exist"));
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        Ref someClass = host_.Class(i);
        const QString name = Text(host_.Name(someClass));
        const int id = host_.ID(someClass);
        // The class ID is stored as the item's data, so selections survive reordering and are
        // found by ID rather than by position.
        classCombo_->addItem(name, id);
        scalarClassCombo_->addItem(name, id);
    }
    classCombo_->setCurrentIndex(classCombo_->findData(matrixClass));
    scalarClassCombo_->setCurrentIndex(scalarClassCombo_->findData(scalarClass));
}

std::int32_t ToolsView::ChosenClassID(QComboBox* combo) const {
    // A combo with no current item, such as an empty one, gives -1.
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

// Everything is cleared first. The class is then found by the ID stored at classIndex in whichever
// class combo belongs to the list passed in. A negative index or an unknown ID leaves all four
// widgets empty.
void ToolsView::FillClassItems(int classIndex, QListWidget* objects, QComboBox* templates,
                               QPlainTextEdit* objectIndex, QPlainTextEdit* templateIndex) {
    objects->clear();
    templates->clear();
    objectIndex->clear();
    templateIndex->clear();
    QComboBox* classes = objects == objectList_ ? classCombo_ : scalarClassCombo_;
    if (classIndex < 0) return;
    Ref someClass = host_.ClassByID(classes->itemData(classIndex).toInt());
    if (someClass == nullptr) return;
    const std::int32_t count = host_.ObjectCount();
    // Objects are found by scanning every project object and keeping those whose class matches, in
    // project order.
    for (std::int32_t i = 0; i < count; ++i) {
        Ref object = host_.Object(i);
        if (host_.ClassOf(object) != someClass) continue;
        auto* entry = new QListWidgetItem(Text(host_.Name(object)), objects);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
        // The object's ID is kept in UserRole, and CheckedObjects and FillValueGrid read it back
        // from there.
        entry->setData(Qt::UserRole, host_.ID(object));
        objectIndex->appendPlainText(QString::number(host_.ID(object)));
    }
    for (Ref dataTemplate : host_.DataTemplatesOf(someClass)) {
        templates->addItem(Text(host_.Name(dataTemplate)));
        // The template memo lists names, while the object memo lists IDs.
        templateIndex->appendPlainText(Text(host_.Name(dataTemplate)));
    }
}

void ToolsView::ClassChosen(int index) {
    FillClassItems(index, objectList_, dtCombo_, objectIndexMemo_, dtIndexMemo_);
    FillValueGrid();
}

void ToolsView::ScalarClassChosen(int index) {
    FillClassItems(index, scalarObjects_, scalarDTCombo_, scalarObjectIndexMemo_, scalarDTIndexMemo_);
}

// Row 0 holds object names and column 0 holds template names, so 2 objects and 3 templates give a
// 3-column, 4-row grid. Cells are left empty where an object has no instance, value or form.
// Template names are written only while the first object is being handled, so with no objects the
// row headers stay blank.
void ToolsView::FillValueGrid() {
    classGrid_->clear();
    classGrid_->setColumnCount(objectList_->count() + 1);
    classGrid_->setRowCount(dtCombo_->count() + 1);
    Ref someClass = host_.ClassByID(ChosenClassID(classCombo_));
    for (int c = 0; c < objectList_->count(); ++c) {
        classGrid_->setItem(0, c + 1, new QTableWidgetItem(objectList_->item(c)->text()));
        Ref object = host_.ObjectByID(objectList_->item(c)->data(Qt::UserRole).toInt());
        for (int r = 0; r < dtCombo_->count(); ++r) {
            if (c == 0) classGrid_->setItem(r + 1, 0, new QTableWidgetItem(dtCombo_->itemText(r)));
            Ref instance = host_.FindDataInst(object, FindTemplate(host_, someClass, dtCombo_->itemText(r).toStdString()));
            Ref value = instance == nullptr ? nullptr : host_.ValueOf(instance);
            const std::optional<HostProxy::ValueForm> form = value == nullptr ? std::nullopt : host_.FormOf(value);
            if (!form) continue;
            // A value of form kind 0 shows its element (1,1) with up to 15 significant digits; any
            // other kind shows the word Matrix.
            const QString cell = form->kind == 0 ? QString::number(host_.Element(value, 1, 1), 'g', 15)
                                                 : QStringLiteral("Matrix");
            classGrid_->setItem(r + 1, c + 1, new QTableWidgetItem(cell));
        }
    }
}

// Returns the IDs in list order; an empty vector when nothing is checked.
std::vector<std::int32_t> ToolsView::CheckedObjects(QListWidget* list) const {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ids.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

void ToolsView::ImportMatrices() {
    fileMemo_->clear();
    MatrixImport choice;
    choice.classID = ChosenClassID(classCombo_);
    choice.templateName = dtCombo_->currentText().toStdString();
    choice.objectIDs = CheckedObjects(objectList_);
    // Only the folder is passed on: for an edit holding C:/data/OFSinitA.csv, absolutePath gives
    // C:/data.
    choice.folder = QFileInfo(folderEdit_->text()).absolutePath().toStdString();
    choice.transpose = transpose_->isChecked();
    ImportLog log;
    // Returns how many objects were imported; the log carries the per-file lines and messages.
    const int imported = zividirir::ImportMatrices(host_, choice, log);
    ShowLog(log, log_);
    // For 5 checked objects of which 3 imported, this reads "Imported 3 of 5 objects".
    ShowMessage(QStringLiteral("Imported %1 of %2 objects").arg(imported).arg(choice.objectIDs.size()));
    // Refreshes the grid so newly written values show at once.
    FillValueGrid();
}

void ToolsView::ImportScalarFile(const QString& path) {
    scalarFileMemo_->clear();
    // A 43-star rule opens and closes each run in the transcript, so successive imports stay
    // apart.
    const QString stars(43, QLatin1Char('*'));
    scalarLog_->appendPlainText(stars);
    const QString what = scalarClassCombo_->currentText() + QStringLiteral(" : ") + scalarDTCombo_->currentText();
    scalarLog_->appendPlainText(QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral(" : importing ") + what);
    const std::optional<std::string> text = ReadWholeFile(path.toStdString());
    ImportLog log;
    // When the file cannot be read, no import is attempted; the failure is written to the
    // transcript and reported as a message.
    if (!text) {
        log.Line("dismally FAILED to load data from " + path.toStdString());
        log.Message("Problem loading from file: " + path.toStdString());
    } else {
        // The raw file text is shown before importing, so a bad line can be compared with the log.
        scalarFileMemo_->setPlainText(Text(*text));
        log.Line("loading data from " + path.toStdString());
        ScalarImport choice{ChosenClassID(scalarClassCombo_), scalarDTCombo_->currentText().toStdString(),
                            CheckedObjects(scalarObjects_)};
        const int imported = ImportScalars(host_, choice, *text, log);
        log.Message("Imported " + std::to_string(imported) + " scalars");
    }
    ShowLog(log, scalarLog_);
    scalarLog_->appendPlainText(QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral(" : finished ") + what);
    scalarLog_->appendPlainText(stars);
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed open,
// write or commit leaves any earlier file as it was and gives one message.
void ToolsView::SaveLog(const QString& path) {
    QSaveFile file(path);
    // A newline is added after the memo's text.
    if (!file.open(QIODevice::WriteOnly) || file.write(log_->toPlainText().toUtf8() + '\n') < 0 || !file.commit())
        ShowMessage(QStringLiteral("The log could not be saved to ") + path);
}

void ToolsView::ListDataLinks() {
    linksMemo_->setPlainText(Text(DataLinksCsv(host_)));
    linksMemo_->show();
    ShowMessage(QStringLiteral("Data links List CSV text generated --- cut and paste at will..."));
}

void ToolsView::ReadSetting() {
    const std::string section = sectionCombo_->currentText().toStdString();
    // The value is read before the combos are refilled, using the section and key as currently
    // typed.
    valueEdit_->setText(Text(settings_.Read(section, nameCombo_->currentText().toStdString())));
    const QString key = nameCombo_->currentText();
    sectionCombo_->clear();
    for (const std::string& name : host_.SettingSections()) sectionCombo_->addItem(Text(name));
    // Clearing an editable combo also clears its text, so the typed section and key are put back
    // after each refill.
    sectionCombo_->setCurrentText(Text(section));
    nameCombo_->clear();
    // The key list comes from the typed section, which need not be one of the listed sections.
    for (const std::string& name : host_.SettingKeys(section)) nameCombo_->addItem(Text(name));
    nameCombo_->setCurrentText(key);
}

void ToolsView::WriteSetting() {
    const std::optional<std::string> message =
        settings_.Write(sectionCombo_->currentText().toStdString(), nameCombo_->currentText().toStdString(),
                        valueEdit_->text().toStdString());
    // Writing returns a message only when there is something to report, such as while the lock is
    // engaged.
    if (message) ShowMessage(Text(*message));
}

void ToolsView::ProjectChanged(std::uint8_t kind) {
    // Only class changes and full refreshes refill the class choices; other kinds of change are
    // ignored.
    if (kind == DORIRAV_ITEM_CLASS || kind == DORIRAV_ITEM_REFRESH) FillClasses();
}

// Five newline-ended lines, in the order RestoreFrom reads them: class ID, template name, folder
// edit text, transpose as 0 or 1, and the current page index. For example:
// "12\nOFSinit\nC:/data/a.csv\n1\n0\n".
std::string ToolsView::DesktopBytes() const {
    std::ostringstream bytes;
    bytes << ChosenClassID(classCombo_) << '\n'
          << dtCombo_->currentText().toStdString() << '\n'
          << folderEdit_->text().toStdString() << '\n'
          << (transpose_->isChecked() ? 1 : 0) << '\n'
          << pages_->currentIndex() << '\n';
    return bytes.str();
}

void ToolsView::RestoreFrom(const std::string& bytes) {
    std::istringstream stream(bytes);
    std::string classID, dataTemplate, folder, transpose, page;
    // If any of the five lines is missing, nothing at all is restored.
    if (!std::getline(stream, classID) || !std::getline(stream, dataTemplate) || !std::getline(stream, folder) ||
        !std::getline(stream, transpose) || !std::getline(stream, page))
        return;
    // The class is looked up by ID, so a class deleted since the save is skipped along with its
    // template.
    const int index = classCombo_->findData(QString::fromStdString(classID).toInt());
    if (index >= 0) {
        classCombo_->setCurrentIndex(index);
        // Selecting in code does not emit activated, so the template and object lists are filled
        // here before the template name can be chosen.
        ClassChosen(index);
        // A template name that is no longer listed is left as the combo's text of a non-editable
        // combo, which has no effect.
        dtCombo_->setCurrentText(Text(dataTemplate));
    }
    folderEdit_->setText(Text(folder));
    transpose_->setChecked(transpose == "1");
    // A non-numeric page line gives 0, the first page.
    pages_->setCurrentIndex(QString::fromStdString(page).toInt());
}

}  // namespace zividirir
