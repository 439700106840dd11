#pragma once
// "Configure Graph": everything of the chart's look the graph view keeps.
// Titles (chart, foot, both axes); the left axis range, automatic or fixed,
// and the grid of each axis; each series' title, colour, line width, line
// style and point markers; the legend and where it sits; the background
// (plain or shaded to a second colour), the wall behind the lines, the
// margins and the 3D form.

#include <QColor>
#include <QDialog>
#include <array>
#include <vector>

#include "ui/values/graph_view.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace dorirav {

class TGraphConfigureDlg : public QDialog {
    Q_OBJECT

public:
    enum class ChartColour { Background = 0, Gradient = 1, Wall = 2 };

    TGraphConfigureDlg(const GraphSettings& settings, QWidget* parent = nullptr);
    GraphSettings Settings() const;
    // Sets a colour as its colour button would.
    void SetSeriesColour(int row, const QColor& colour);
    void SetChartColour(ChartColour which, const QColor& colour);

    QLineEdit* TitleBox() const { return title_; }
    QLineEdit* FootBox() const { return foot_; }
    QLineEdit* BottomTitleBox() const { return bottomTitle_; }
    QLineEdit* LeftTitleBox() const { return leftTitle_; }
    QCheckBox* LeftAutomaticBox() const { return leftAutomatic_; }
    QDoubleSpinBox* LeftMinBox() const { return leftMin_; }
    QDoubleSpinBox* LeftMaxBox() const { return leftMax_; }
    QCheckBox* BottomGridBox() const { return bottomGrid_; }
    QCheckBox* LeftGridBox() const { return leftGrid_; }
    QCheckBox* LegendBox() const { return legend_; }
    QComboBox* LegendPlaceBox() const { return legendPlace_; }
    QCheckBox* GradientBox() const { return gradient_; }
    QSpinBox* MarginBox(int side) const { return margins_.at(static_cast<std::size_t>(side)); }
    QCheckBox* ThreeDBox() const { return threeD_; }
    QTableWidget* SeriesTable() const { return table_; }
    QPushButton* OkButton() const;

private:
    QWidget* TitlesPage();
    QWidget* AxesPage();
    QWidget* SeriesPage(const GraphSettings& settings);
    QWidget* ChartPage();
    void ChooseSeriesColour(int row);
    void ChooseChartColour(ChartColour which);
    void PaintButton(QPushButton& button, const QColor& colour);
    // A fixed range needs its minimum below its maximum.
    void UpdateOk();

    GraphSettings start_;
    QLineEdit* title_;
    QLineEdit* foot_;
    QLineEdit* bottomTitle_;
    QLineEdit* leftTitle_;
    QCheckBox* leftAutomatic_;
    QDoubleSpinBox* leftMin_;
    QDoubleSpinBox* leftMax_;
    QCheckBox* bottomGrid_;
    QCheckBox* leftGrid_;
    QCheckBox* legend_;
    QComboBox* legendPlace_;
    QCheckBox* gradient_;
    std::vector<QSpinBox*> margins_;
    QCheckBox* threeD_;
    QTableWidget* table_;
    QDialogButtonBox* buttons_;
    std::vector<QColor> seriesColours_;
    std::array<QColor, 3> chartColours_;
    std::array<QPushButton*, 3> chartButtons_{};
};

}  // namespace dorirav
