/*
 * Edits a chart's GraphSettings in a four-tab dialog and builds a new GraphSettings from the
 * edited widgets. The constructor creates most widgets from the starting settings in its
 * initializer list, then TitlesPage, AxesPage, SeriesPage and ChartPage place them and create the
 * rest: the per-series row widgets, the chart colour buttons and the margin boxes. Colours are not
 * read back from widgets. They live in seriesColours_ and chartColours_, which SetSeriesColour and
 * SetChartColour update while repainting the matching button. Settings therefore needs every page
 * built first, which the constructor does. UpdateOk keeps Ok disabled while a fixed left-axis
 * range has its minimum at or above its maximum.
 */
#include "ui/values/graph_configure_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <limits>

namespace dorirav {

namespace {

// Column numbers of the series table. SeriesPage and Settings both address cells by them, and the
// header labels follow the same order.
enum SeriesColumn { TitleColumn, ColourColumn, WidthColumn, StyleColumn, MarkersColumn, MarkerSizeColumn };

// The combo box stores each pen style as int item data, and Settings casts that data back to
// Qt::PenStyle.
const std::array<std::pair<Qt::PenStyle, const char*>, 5> kPenStyles = {{
    {Qt::SolidLine, "Solid"},
    {Qt::DashLine, "Dash"},
    {Qt::DotLine, "Dot"},
    {Qt::DashDotLine, "Dash dot"},
    {Qt::DashDotDotLine, "Dash dot dot"},
}};

// Legend places are stored as int item data in the same way and read back as Qt::Alignment.
const std::array<std::pair<Qt::AlignmentFlag, const char*>, 4> kLegendPlaces = {{
    {Qt::AlignBottom, "Bottom"},
    {Qt::AlignTop, "Top"},
    {Qt::AlignLeft, "Left"},
    {Qt::AlignRight, "Right"},
}};

// Left, top, right, bottom: the order of the QMargins constructor, which Settings relies on
// through margins_.
const std::array<const char*, 4> kMarginNames = {"Left", "Top", "Right", "Bottom"};

// The range is set before the value, so a starting value outside QDoubleSpinBox's default range is
// not clamped; values beyond ±1e12 are still clamped.
QDoubleSpinBox* RangeBox(double value) {
    auto* box = new QDoubleSpinBox;
    box->setDecimals(6);
    box->setRange(-1e12, 1e12);
    box->setValue(value);
    return box;
}

QCheckBox* CheckBox(const QString& caption, bool checked) {
    auto* box = new QCheckBox(caption);
    box->setChecked(checked);
    return box;
}

}  // namespace

// start_ keeps the incoming settings, because ChartPage reads its legend alignment and margins
// after construction. chartColours_ is listed as background, second colour, wall, the same order
// as the ChartColour values.
TGraphConfigureDlg::TGraphConfigureDlg(const GraphSettings& settings, QWidget* parent)
    : QDialog(parent),
      start_(settings),
      title_(new QLineEdit(settings.title)),
      foot_(new QLineEdit(settings.foot)),
      bottomTitle_(new QLineEdit(settings.bottomTitle)),
      leftTitle_(new QLineEdit(settings.leftTitle)),
      leftAutomatic_(CheckBox(QStringLiteral("&Automatic"), settings.leftAutomatic)),
      leftMin_(RangeBox(settings.leftMin)),
      leftMax_(RangeBox(settings.leftMax)),
      bottomGrid_(CheckBox(QStringLiteral("Bottom axis &grid"), settings.bottomGrid)),
      leftGrid_(CheckBox(QStringLiteral("Left axis g&rid"), settings.leftGrid)),
      legend_(CheckBox(QStringLiteral("Show the &legend"), settings.legendVisible)),
      legendPlace_(new QComboBox),
      gradient_(CheckBox(QStringLiteral("Shade to a second colour"), settings.gradient)),
      threeD_(CheckBox(QStringLiteral("&3D"), settings.threeD)),
      table_(new QTableWidget(static_cast<int>(settings.series.size()), 6)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help)),
      chartColours_{settings.backgroundColour, settings.gradientColour, settings.wallColour} {
    setWindowTitle(QStringLiteral("Configure Graph"));
    auto* pages = new QTabWidget;
    pages->addTab(TitlesPage(), QStringLiteral("Titles"));
    pages->addTab(AxesPage(), QStringLiteral("Axes"));
    // The series page is the table itself, with one row per series in settings.
    pages->addTab(SeriesPage(settings), QStringLiteral("Series"));
    pages->addTab(ChartPage(), QStringLiteral("Chart"));
    // The Help button is shown but always disabled.
    buttons_->button(QDialogButtonBox::Help)->setEnabled(false);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons_);
    resize(640, 380);
    UpdateOk();
}

QWidget* TGraphConfigureDlg::TitlesPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("&Title:"), title_);
    form->addRow(QStringLiteral("&Foot:"), foot_);
    form->addRow(QStringLiteral("&Bottom axis:"), bottomTitle_);
    form->addRow(QStringLiteral("&Left axis:"), leftTitle_);
    return page;
}

QWidget* TGraphConfigureDlg::AxesPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Left axis range:"), leftAutomatic_);
    form->addRow(QStringLiteral("M&inimum:"), leftMin_);
    form->addRow(QStringLiteral("M&aximum:"), leftMax_);
    form->addRow(bottomGrid_);
    form->addRow(leftGrid_);
    // When the range is automatic, the minimum and maximum boxes are greyed out, and Ok is checked
    // again on every toggle.
    const auto follow = [this] {
        leftMin_->setEnabled(!leftAutomatic_->isChecked());
        leftMax_->setEnabled(!leftAutomatic_->isChecked());
        UpdateOk();
    };
    connect(leftAutomatic_, &QCheckBox::toggled, this, follow);
    connect(leftMin_, &QDoubleSpinBox::valueChanged, this, &TGraphConfigureDlg::UpdateOk);
    connect(leftMax_, &QDoubleSpinBox::valueChanged, this, &TGraphConfigureDlg::UpdateOk);
    // Running it once here makes the enabled state match the starting checkbox.
    follow();
    return page;
}

QWidget* TGraphConfigureDlg::SeriesPage(const GraphSettings& settings) {
    table_->setHorizontalHeaderLabels({QStringLiteral("Series"), QStringLiteral("Colour"), QStringLiteral("Width"),
                                       QStringLiteral("Style"), QStringLiteral("Points"), QStringLiteral("Point size")});
    table_->horizontalHeader()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    // The row count was fixed in the constructor from settings.series.size(), so row indexes
    // settings.series directly.
    for (int row = 0; row < table_->rowCount(); ++row) {
        const GraphSeriesStyle& style = settings.series[static_cast<std::size_t>(row)];
        table_->setItem(row, TitleColumn, new QTableWidgetItem(style.title));
        // The colour is appended before SetSeriesColour runs, because that method writes at index
        // row and would otherwise write past the vector's end.
        seriesColours_.push_back(style.colour);
        auto* colour = new QPushButton;
        table_->setCellWidget(row, ColourColumn, colour);
        // Each button captures its own row, so a click opens the colour chooser for that series
        // only.
        connect(colour, &QPushButton::clicked, this, [this, row] { ChooseSeriesColour(row); });
        SetSeriesColour(row, style.colour);
        auto* width = new QSpinBox;
        width->setRange(1, 20);
        width->setValue(style.width);
        table_->setCellWidget(row, WidthColumn, width);
        auto* pen = new QComboBox;
        for (const auto& [penStyle, caption] : kPenStyles) pen->addItem(QString::fromUtf8(caption), int(penStyle));
        // findData gives -1 for a style missing from kPenStyles, such as Qt::NoPen, and std::max
        // turns that into index 0, Solid.
        pen->setCurrentIndex(std::max(0, pen->findData(int(style.style))));
        table_->setCellWidget(row, StyleColumn, pen);
        table_->setCellWidget(row, MarkersColumn, CheckBox(QString(), style.markers));
        auto* size = new QSpinBox;
        size->setRange(2, 30);
        // QSpinBox clamps a stored marker size outside 2 to 30 into that range; the width box
        // above does the same with 1 to 20.
        size->setValue(style.markerSize);
        table_->setCellWidget(row, MarkerSizeColumn, size);
    }
    return table_;
}

QWidget* TGraphConfigureDlg::ChartPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (const auto& [place, caption] : kLegendPlaces) legendPlace_->addItem(QString::fromUtf8(caption), int(place));
    // An alignment that matches no entry exactly, such as bottom combined with a horizontal flag,
    // falls back to index 0, Bottom.
    legendPlace_->setCurrentIndex(std::max(0, legendPlace_->findData(int(start_.legendAlignment))));
    form->addRow(legend_);
    form->addRow(QStringLiteral("Legend &place:"), legendPlace_);
    const std::array<const char*, 3> captions = {"Back&ground:", "Second colour:", "&Wall:"};
    // which runs 0, 1, 2, the ChartColour values, so each button's lambda names its own colour.
    // The shading checkbox goes right after the background row.
    for (int which = 0; which < 3; ++which) {
        // The button is kept in chartButtons_ so SetChartColour can repaint it later.
        auto* button = chartButtons_.at(static_cast<std::size_t>(which)) = new QPushButton;
        connect(button, &QPushButton::clicked, this, [this, which] { ChooseChartColour(static_cast<ChartColour>(which)); });
        PaintButton(*button, chartColours_.at(static_cast<std::size_t>(which)));
        form->addRow(QString::fromUtf8(captions.at(static_cast<std::size_t>(which))), button);
        if (which == 0) form->addRow(gradient_);
    }
    auto* margins = new QGridLayout;
    const std::array<int, 4> values = {start_.margins.left(), start_.margins.top(), start_.margins.right(),
                                       start_.margins.bottom()};
    // margins_ is filled in side order, so Settings reads index 0 to 3 as left, top, right,
    // bottom.
    for (int side = 0; side < 4; ++side) {
        auto* box = new QSpinBox;
        box->setRange(0, 200);
        box->setValue(values.at(static_cast<std::size_t>(side)));
        margins_.push_back(box);
        margins->addWidget(new QLabel(QString::fromUtf8(kMarginNames.at(static_cast<std::size_t>(side)))), 0, side);
        margins->addWidget(box, 1, side);
    }
    form->addRow(QStringLiteral("Margins:"), margins);
    form->addRow(threeD_);
    return page;
}

QPushButton* TGraphConfigureDlg::OkButton() const { return buttons_->button(QDialogButtonBox::Ok); }

void TGraphConfigureDlg::UpdateOk() {
    // Equal bounds also disable Ok: a minimum of 5 with a maximum of 5 is refused.
    OkButton()->setEnabled(leftAutomatic_->isChecked() || leftMin_->value() < leftMax_->value());
}

void TGraphConfigureDlg::PaintButton(QPushButton& button, const QColor& colour) {
    // QColor::name gives "#rrggbb", so any alpha is not shown on the button.
    button.setStyleSheet(QStringLiteral("background-color: %1").arg(colour.name()));
    button.setToolTip(colour.name());
}

void TGraphConfigureDlg::SetSeriesColour(int row, const QColor& colour) {
    // Rows outside the table are ignored.
    if (row < 0 || row >= table_->rowCount()) return;
    seriesColours_[static_cast<std::size_t>(row)] = colour;
    // The cast relies on SeriesPage having put a QPushButton in the colour column of every row.
    PaintButton(*static_cast<QPushButton*>(table_->cellWidget(row, ColourColumn)), colour);
}

void TGraphConfigureDlg::SetChartColour(ChartColour which, const QColor& colour) {
    const auto index = static_cast<std::size_t>(which);
    // std::array::at throws for a ChartColour value outside 0 to 2.
    chartColours_.at(index) = colour;
    PaintButton(*chartButtons_.at(index), colour);
}

void TGraphConfigureDlg::ChooseSeriesColour(int row) {
    // getColor returns an invalid colour when the user cancels, which leaves the series colour as
    // it was.
    const QColor chosen = QColorDialog::getColor(seriesColours_[static_cast<std::size_t>(row)], this);
    if (chosen.isValid()) SetSeriesColour(row, chosen);
}

void TGraphConfigureDlg::ChooseChartColour(ChartColour which) {
    const QColor chosen = QColorDialog::getColor(chartColours_.at(static_cast<std::size_t>(which)), this);
    if (chosen.isValid()) SetChartColour(which, chosen);
}

GraphSettings TGraphConfigureDlg::Settings() const {
    // The result starts from a default GraphSettings, not from start_, and every field is taken
    // from the widgets and colour arrays.
    GraphSettings settings;
    settings.title = title_->text();
    settings.foot = foot_->text();
    settings.bottomTitle = bottomTitle_->text();
    settings.leftTitle = leftTitle_->text();
    settings.leftAutomatic = leftAutomatic_->isChecked();
    settings.leftMin = leftMin_->value();
    settings.leftMax = leftMax_->value();
    settings.bottomGrid = bottomGrid_->isChecked();
    settings.leftGrid = leftGrid_->isChecked();
    settings.legendVisible = legend_->isChecked();
    settings.legendAlignment = Qt::Alignment(legendPlace_->currentData().toInt());
    settings.backgroundColour = chartColours_[0];
    settings.gradient = gradient_->isChecked();
    settings.gradientColour = chartColours_[1];
    settings.wallColour = chartColours_[2];
    settings.margins = QMargins(margins_[0]->value(), margins_[1]->value(), margins_[2]->value(), margins_[3]->value());
    settings.threeD = threeD_->isChecked();
    // Series are returned in table row order, with colours taken from seriesColours_ rather than
    // from the buttons.
    for (int row = 0; row < table_->rowCount(); ++row) {
        const auto* width = static_cast<QSpinBox*>(table_->cellWidget(row, WidthColumn));
        const auto* pen = static_cast<QComboBox*>(table_->cellWidget(row, StyleColumn));
        const auto* markers = static_cast<QCheckBox*>(table_->cellWidget(row, MarkersColumn));
        const auto* size = static_cast<QSpinBox*>(table_->cellWidget(row, MarkerSizeColumn));
        // The initializer order must follow GraphSeriesStyle's members: title, colour, width,
        // style, markers, marker size.
        settings.series.push_back({table_->item(row, TitleColumn)->text(), seriesColours_[static_cast<std::size_t>(row)],
                                   width->value(), static_cast<Qt::PenStyle>(pen->currentData().toInt()),
                                   markers->isChecked(), size->value()});
    }
    return settings;
}

}  // namespace dorirav
