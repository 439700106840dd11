/*
 * Two dialogs for model libraries. The create dialog lists the classes offered for a library as
 * checkable rows parallel to its classes_ vector and enables OK only when a class is checked and a
 * name is typed. On OK it asks for a file and writes the checked classes with the typed name,
 * author and description. The import wizard loads a library file, lists its classes all checked,
 * and shows the models and data templates of the current class. It recomputes name conflicts with
 * the project whenever a check changes, and OK imports the checked classes only when a library is
 * loaded, one is checked and no conflict remains.
 */
#include "ui/frame/model_library_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "model/items.h"
#include "project/manager.h"
#include "ui/frame/file_dialogs.h"

namespace dorirav {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Builds a flat, read-only list whose columns fit their contents; the import wizard's three item
// lists all use it.
QTreeWidget* MakeList(const QStringList& columns) {
    auto* list = new QTreeWidget();
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

// Wraps one widget in a titled group box; the box's layout takes the widget in, so the box becomes
// its parent.
QGroupBox* Group(const QString& title, QWidget* content) {
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

}  // namespace

// --- Creating a library ----------------------------------------------------------

TfrmCreateModelLibraryDlg::TfrmCreateModelLibraryDlg(TOMEManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager), classes_(LibraryClassChoices(manager)) {
    setWindowTitle(QStringLiteral("Select classes to add to model library..."));
    ClassLB = new QListWidget();
    // Rows are added in the order of classes_, so row n of the list stands for classes_[n];
    // CheckedClasses relies on this.
    for (TOMEClass* someClass : classes_) {
        auto* entry = new QListWidgetItem(Text(someClass->Name), ClassLB);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
        entry->setToolTip(Text(LibraryClassHint(*someClass)));
    }
    // The shortcut is only active while the list has focus. Each setCheckState emits itemChanged,
    // so UpdateOk runs once per row.
    auto* checkAll = new QShortcut(QKeySequence(QStringLiteral("Ctrl+A")), ClassLB, nullptr, nullptr,
                                   Qt::WidgetShortcut);
    connect(checkAll, &QShortcut::activated, this, [this] {
        for (int row = 0; row < ClassLB->count(); ++row) ClassLB->item(row)->setCheckState(Qt::Checked);
    });

    EditLibraryName = new QLineEdit();
    EditAuthorName = new QLineEdit();
    MemoDescription = new QPlainTextEdit();
    MemoDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* information = new QGroupBox(QStringLiteral("Model library information"));
    auto* form = new QFormLayout(information);
    form->addRow(QStringLiteral("Name"), EditLibraryName);
    form->addRow(QStringLiteral("Author"), EditAuthorName);
    form->addRow(QStringLiteral("Description"), MemoDescription);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* columns = new QHBoxLayout();
    columns->addWidget(Group(QStringLiteral("Available classes"), ClassLB));
    columns->addWidget(information, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // Checking a row and typing a name are the two inputs the OK rule depends on, so both
    // re-evaluate it. The call below sets the starting state, which is disabled because nothing is
    // checked yet.
    connect(ClassLB, &QListWidget::itemChanged, this, &TfrmCreateModelLibraryDlg::UpdateOk);
    connect(EditLibraryName, &QLineEdit::textChanged, this, &TfrmCreateModelLibraryDlg::UpdateOk);
    UpdateOk();
}

std::vector<TOMEClass*> TfrmCreateModelLibraryDlg::CheckedClasses() const {
    std::vector<TOMEClass*> checked;
    for (int row = 0; row < ClassLB->count(); ++row)
        if (ClassLB->item(row)->checkState() == Qt::Checked) checked.push_back(classes_[static_cast<std::size_t>(row)]);
    return checked;
}

bool TfrmCreateModelLibraryDlg::OkEnabled() const { return ok_->isEnabled(); }

void TfrmCreateModelLibraryDlg::UpdateOk() {
    // Both conditions must hold: at least one class is checked, and the name is not blank after
    // trimming. A name of three spaces therefore keeps OK disabled.
    ok_->setEnabled(!CheckedClasses().empty() && !EditLibraryName->text().trimmed().isEmpty());
}

bool TfrmCreateModelLibraryDlg::WriteTo(const QString& fileName) {
    // Name, author and description are kept as typed.
    try {
        WriteModelLibrary(fileName.toStdString(), CheckedClasses(), EditLibraryName->text().toStdString(),
                          EditAuthorName->text().toStdString(), MemoDescription->toPlainText().toStdString());
        return true;
    } catch (const std::exception& error) {
        manager_.Host().ShowMessage(MessageKind::Error, error.what());
        return false;
    }
}

void TfrmCreateModelLibraryDlg::accept() {
    // accept can be reached without the button, so the OK rule is checked again and nothing
    // happens while it fails.
    if (!OkEnabled()) return;
    // The trimmed library name is offered as the file name, and nothing is written when the
    // question yields no file.
    if (const std::optional<QString> file = AskSaveModelLibrary(this, EditLibraryName->text().trimmed()))
        WriteTo(*file);
    QDialog::accept();
}

// --- Importing a library ---------------------------------------------------------

namespace {
// This is the tab order of the information pages built in the constructor: Classes 0, Models 1,
// DataTemps 2.
enum InformationPage { ClassesPage, ModelsPage, TemplatesPage };
}

TfrmModelLibraryImport::TfrmModelLibraryImport(TOMEManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setWindowTitle(QStringLiteral("Model Library Import Wizard"));

    libraryLabel_ = new QLabel();
    libraryLabel_->setWordWrap(true);
    auto* select = new QPushButton(QStringLiteral("Select..."));
    connect(select, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> file = AskModelLibrary(this)) Load(*file);
    });
    auto* libraryGroup = new QGroupBox(QStringLiteral("Model Library"));
    auto* libraryRow = new QHBoxLayout(libraryGroup);
    libraryRow->addWidget(libraryLabel_, 1);
    libraryRow->addWidget(select);

    const QStringList itemColumns{QStringLiteral("Name"), QStringLiteral("Assigned To"),
                                  QStringLiteral("Keep Attributes")};
    lvClasses = MakeList(itemColumns);
    lvModels = MakeList(itemColumns);
    lvDataTemps = MakeList(itemColumns + QStringList{QStringLiteral("Model Symbol")});
    auto* modelsGroup = Group(QStringLiteral("Models in Sample class"), lvModels);
    auto* templatesGroup = Group(QStringLiteral("Data Templates in Sample class"), lvDataTemps);

    information_ = new QTabWidget();
    // Each page holds one read-only name edit and one read-only comment box. ShowItem finds them
    // by type, so each page holds just one of each.
    for (const QString& page : {QStringLiteral("Classes"), QStringLiteral("Models"), QStringLiteral("DataTemps")}) {
        auto* content = new QWidget();
        auto* form = new QFormLayout(content);
        auto* name = new QLineEdit();
        name->setReadOnly(true);
        auto* comment = new QPlainTextEdit();
        comment->setReadOnly(true);
        form->addRow(QStringLiteral("Name"), name);
        form->addRow(QStringLiteral("Comment"), comment);
        information_->addTab(content, page);
    }
    lbConflicts = new QListWidget();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lists = new QHBoxLayout();
    lists->addWidget(Group(QStringLiteral("Classes"), lvClasses));
    auto* classItems = new QVBoxLayout();
    classItems->addWidget(modelsGroup);
    classItems->addWidget(templatesGroup);
    lists->addLayout(classItems);
    auto* details = new QHBoxLayout();
    details->addWidget(Group(QStringLiteral("Information"), information_), 1);
    details->addWidget(Group(QStringLiteral("Conflicts"), lbConflicts), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(libraryGroup);
    layout->addLayout(lists, 1);
    layout->addLayout(details);
    layout->addWidget(buttons);

    // The row of the current class is its position in library_->Classes, because ShowLibrary adds
    // rows in that order. A position of -1 means there is no current row and is ignored.
    connect(lvClasses, &QTreeWidget::currentItemChanged, this, [this, modelsGroup, templatesGroup] {
        const int position = lvClasses->indexOfTopLevelItem(lvClasses->currentItem());
        if (!library_ || position < 0) return;
        const QString name = Text(library_->Classes[static_cast<std::size_t>(position)].Name);
        modelsGroup->setTitle(QStringLiteral("Models in %1 class").arg(name));
        templatesGroup->setTitle(QStringLiteral("Data Templates in %1 class").arg(name));
        ShowClass(position);
    });
    // Toggling a class check changes the conflict list and the OK state.
    connect(lvClasses, &QTreeWidget::itemChanged, this, &TfrmModelLibraryImport::UpdateConflicts);
    connect(lvModels, &QTreeWidget::currentItemChanged, this, [this] {
        const QTreeWidgetItem* item = lvModels->currentItem();
        if (!library_ || item == nullptr) return;
        // The row's UserRole value is the model's index in library_->Models, stored by ShowClass
        // after a range check.
        const LibraryModel& model = library_->Models[item->data(0, Qt::UserRole).toUInt()];
        ShowItem(ModelsPage, model.Name, model.Description);
    });
    connect(lvDataTemps, &QTreeWidget::currentItemChanged, this, [this] {
        const QTreeWidgetItem* item = lvDataTemps->currentItem();
        if (!library_ || item == nullptr) return;
        const LibraryTemplate& dataTemp = library_->Templates[item->data(0, Qt::UserRole).toUInt()];
        ShowItem(TemplatesPage, dataTemp.Name, dataTemp.Description);
    });
    ShowLibrary();
}

void TfrmModelLibraryImport::Load(const QString& fileName) {
    // The previous library is released before the read starts, and ShowLibrary then redraws from
    // whatever was read.
    library_.reset();
    library_ = LoadModelLibrary(manager_.Host(), fileName.toStdString());
    ShowLibrary();
}

void TfrmModelLibraryImport::ShowLibrary() {
    // Signals of the class list are held back while it is rebuilt. That way, clearing and adding
    // rows neither calls ShowClass nor recomputes conflicts row by row, and UpdateConflicts runs
    // once at the end instead.
    const QSignalBlocker blocker(lvClasses);
    lvClasses->clear();
    lvModels->clear();
    lvDataTemps->clear();
    if (!library_) {
        libraryLabel_->setText(QStringLiteral("No model library read yet."));
    } else {
        libraryLabel_->setText(QStringLiteral("%1 by %2\n%3")
                                   .arg(Text(library_->Name), Text(library_->Author), Text(library_->Description)));
        for (const LibraryClass& someClass : library_->Classes) {
            auto* item = new QTreeWidgetItem(lvClasses, {Text(someClass.Name), QString(), QString()});
            // Every class starts checked, so OK is enabled at once unless the library has no
            // classes or a class name clashes.
            item->setCheckState(0, Qt::Checked);
            item->setToolTip(0, Text(someClass.Description));
        }
    }
    UpdateConflicts();
}

void TfrmModelLibraryImport::ShowClass(int position) {
    const LibraryClass& someClass = library_->Classes[static_cast<std::size_t>(position)];
    ShowItem(ClassesPage, someClass.Name, someClass.Description);
    // Class entries refer to models and templates by index. An index of -1, or one equal to the
    // vector's size, is skipped, so it leaves a row out instead of reading past the end.
    const auto valid = [](int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; };
    lvModels->clear();
    for (const int index : someClass.Models) {
        if (!valid(index, library_->Models.size())) continue;
        const LibraryModel& model = library_->Models[static_cast<std::size_t>(index)];
        // Assigned To is filled with [None] and Keep Attributes is left empty.
        auto* item = new QTreeWidgetItem(lvModels, {Text(model.Name), QStringLiteral("[None]"), QString()});
        item->setData(0, Qt::UserRole, index);
        item->setToolTip(0, Text(model.Description));
    }
    lvDataTemps->clear();
    for (const int index : someClass.Templates) {
        if (!valid(index, library_->Templates.size())) continue;
        const LibraryTemplate& dataTemp = library_->Templates[static_cast<std::size_t>(index)];
        QString symbol;
        // Every symbol is checked against this template and the last match names it, so with two
        // matches the later one is shown. With no match the column stays empty.
        for (const LibrarySymbol& candidate : library_->Symbols)
            if (candidate.Template == index) symbol = Text(candidate.Name);
        auto* item = new QTreeWidgetItem(lvDataTemps, {Text(dataTemp.Name), QStringLiteral("[None]"), QString(), symbol});
        item->setData(0, Qt::UserRole, index);
        item->setToolTip(0, Text(dataTemp.Description));
    }
}

void TfrmModelLibraryImport::ShowItem(int page, const std::string& name, const std::string& description) {
    // Switches to the page first, then fills that page's name and comment boxes. The boxes of the
    // other pages keep what they last showed.
    information_->setCurrentIndex(page);
    QWidget* content = information_->widget(page);
    content->findChild<QLineEdit*>()->setText(Text(name));
    content->findChild<QPlainTextEdit*>()->setPlainText(Text(description));
}

std::vector<int> TfrmModelLibraryImport::CheckedClasses() const {
    std::vector<int> checked;
    // Row numbers are returned, and these equal positions in library_->Classes.
    for (int row = 0; row < lvClasses->topLevelItemCount(); ++row)
        if (lvClasses->topLevelItem(row)->checkState(0) == Qt::Checked) checked.push_back(row);
    return checked;
}

QStringList TfrmModelLibraryImport::Conflicts() const {
    QStringList conflicts;
    if (!library_) return conflicts;
    for (const int position : CheckedClasses()) {
        const std::string& name = library_->Classes[static_cast<std::size_t>(position)].Name;
        // Each checked class whose name the manager does not report as unique adds one line, so
        // two clashes give two lines.
        if (!manager_.IsClassNameUnique(name, nullptr))
            conflicts.append(QStringLiteral("Cannot import duplicate class - ") + Text(name));
    }
    return conflicts;
}

void TfrmModelLibraryImport::UpdateConflicts() {
    lbConflicts->clear();
    lbConflicts->addItems(Conflicts());
    // Conflicts are computed here and again inside OkEnabled. Both read the same state, so the
    // list and the button agree.
    ok_->setEnabled(OkEnabled());
}

bool TfrmModelLibraryImport::OkEnabled() const {
    // OK needs a loaded library, at least one checked class and an empty conflict list.
    return library_ != nullptr && !CheckedClasses().empty() && Conflicts().isEmpty();
}

void TfrmModelLibraryImport::accept() {
    // This is checked again because accept can be called without the button. While the rule fails,
    // the wizard stays open.
    if (!OkEnabled()) return;
    // Only the checked classes are passed, as positions in the loaded library.
    ImportModelLibrary(manager_, *library_, CheckedClasses());
    QDialog::accept();
}

}  // namespace dorirav
