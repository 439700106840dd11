/*
 * Shows the latest compile listing of a formula view's model as two side-by-side lists, text lines
 * on the left and byte lines on the right, and keeps the selected row and scroll position of the
 * two lists matched. Rebuild refills both from the shared outcome when a refresh notice arrives
 * with no note.
 */
#include "ui/structure/compiler_output_view.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>

#include "ui/structure/formula_compile_outcome.h"
#include "ui/structure/formula_view.h"

namespace dorirav {

namespace {

void FillList(QListWidget& list, const std::vector<std::string>& lines) {
    list.clear();
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) texts.append(QString::fromStdString(line));
    list.addItems(texts);
}

}  // namespace

TfrmCompilerOutputView::TfrmCompilerOutputView(const TFormulaCompileOutcome& outcome)
    : TfrmKARUMDIChild(view_kind::CompilerOutput, QStringLiteral("View &Info")),
      outcome_(outcome),
      OutputLB(new QListWidget),
      CodeLB(new QListWidget) {
    setWindowTitle(kCaption);
    auto* splitter = new QSplitter(Qt::Horizontal);
    for (QListWidget* list : {OutputLB, CodeLB}) {
        list->setFont(QFont(QStringLiteral("Monospace")));
        list->setUniformItemSizes(true);
        splitter->addWidget(list);
    }
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    setWidget(splitter);
    resize(640, 400);
    // Each list follows the other. The equal-row check in FollowRow ends the echo when the
    // follower's own signal comes back.
    connect(OutputLB, &QListWidget::currentRowChanged, this, [this] { FollowRow(*OutputLB, *CodeLB); });
    connect(CodeLB, &QListWidget::currentRowChanged, this, [this] { FollowRow(*CodeLB, *OutputLB); });
}

void TfrmCompilerOutputView::Rebuild() {
    // The formula view pointer clears itself when that view is destroyed, which makes this view
    // close.
    if (formulaView_ == nullptr) {
        close();
        return;
    }
    const CompileResult* result = outcome_.For(formulaView_->Model());
    // With no result for the model, both lists are emptied.
    FillList(*OutputLB, result != nullptr ? result->listing.TextLines() : std::vector<std::string>{});
    FillList(*CodeLB, result != nullptr ? result->listing.ByteLines() : std::vector<std::string>{});
}

void TfrmCompilerOutputView::ProjectChanged(int kind, const ChangeNotice* note) {
    if (kind == kind::Refresh && note == nullptr) Rebuild();
}

void TfrmCompilerOutputView::FollowRow(QListWidget& from, QListWidget& to) {
    const int row = from.currentRow();
    if (row < 0 || row >= to.count() || to.currentRow() == row) return;
    to.setCurrentRow(row);
    // Both lists share a font and uniform item sizes, so copying the scroll value keeps matching
    // rows side by side.
    to.verticalScrollBar()->setValue(from.verticalScrollBar()->value());
}

}  // namespace dorirav
