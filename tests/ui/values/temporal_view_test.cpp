// The temporal data view: the rows and the common axis of the temporal
// values, the chart's layout, hints, and the row commands.
#include <QAction>
#include <QtTest>

#include "frame_test_registry.h"
#include "graph_window.h"
#include "ui/values/temporal_view.h"

namespace dorirav::testing {

class TemporalViewTest : public QObject {
    Q_OBJECT

private:
    // Registers the temporal data view on the window before any test opens it; Open returns null
    // if the opened view is not a TfrmTemporalDataView, since qobject_cast checks the type.
    struct Window : GraphWindow {
        Window() { RegisterTemporalDataView(window); }
        TfrmTemporalDataView* Open() {
            return qobject_cast<TfrmTemporalDataView*>(window.OpenView(view_kind::TemporalData));
        }
    };

private slots:
    // A gauge whose series has no temporal information yields no rows and a zero axis, so the
    // layout and picture shrink to the header height.
    void withoutTemporalValuesOnlyTheHeader() {
        Window w;
        w.Series(*w.AddGauge("G1"), {1, 2});
        TfrmTemporalDataView* view = w.Open();
        QVERIFY(view != nullptr);
        QVERIFY(view->Rows().empty());
        QCOMPARE(view->Axis().start, 0.0);
        QCOMPARE(view->Axis().end, 0.0);
        QCOMPARE(view->Layout().height, view->Layout().headerHeight);
        QCOMPARE(view->Picture().height(), view->Layout().headerHeight);
    }

    void twoDailySeriesShareOneAxis() {
        Window w;
        // G1 runs ten days from 1 January and G2 ten days from 5 January, so the shared axis spans
        // the 14 days from 1 to 15 January.
        w.TimeSeries(*w.AddGauge("G1"), kDailyStep, Day(2001, 1, 1), 10);
        w.TimeSeries(*w.AddGauge("G2"), kDailyStep, Day(2001, 1, 5), 10);
        TfrmTemporalDataView* view = w.Open();
        QCOMPARE(view->Rows().size(), std::size_t{2});
        // The label is the gauge name, a colon, then the parent data instance text of the Flow
        // value of DObjects item 1.
        QCOMPARE(view->Rows()[0].label, QStringLiteral("G1: ") + QString::fromStdString(
                                             GraphWindow::ValueOf(*w.Manager().GetFileAccess().DObjects.ItemAt(1),
                                                                  GraphWindow::Flow).DataInstParent()->DataInstText()));
        QCOMPARE(view->Axis().start, Day(2001, 1, 1));
        QCOMPARE(view->Axis().end, Day(2001, 1, 15));

        // The layout on its own, with a plot area of 140 pixels: 10 a day.
        const GanttLayout layout = LayOutGantt(view->Rows(), view->Axis(), 12, 100, 244);
        // The 140-pixel plot is 244 minus the 100-pixel label column and a 4-pixel gap; each bar
        // is 12 pixels high and 16 apart, bar 0 spanning 10 days (100 pixels) and bar 1 starting 4
        // days (40 pixels) later.
        QCOMPARE(layout.height, 2 * 16 + 2 * 12 + 10);
        QCOMPARE(layout.bars[0], QRect(QPoint(104, 36), QPoint(203, 47)));
        QCOMPARE(layout.bars[1], QRect(QPoint(144, 52), QPoint(243, 63)));
        // y 35 and 50 hit rows 0 and 1, while 33 above the first row and 66 below the last hit
        // none.
        QCOMPARE(RowAt(35, 12, 2), 0);
        QCOMPARE(RowAt(50, 12, 2), 1);
        QCOMPARE(RowAt(66, 12, 2), -1);
        QCOMPARE(RowAt(33, 12, 2), -1);

        // The view's own picture puts the second bar 4/14 along the plot.
        const GanttLayout& shown = view->Layout();
        const int plot = shown.width - (shown.w + 4);
        // The second series starts 4 days into the 14-day axis; one pixel of rounding is allowed.
        QVERIFY(std::abs((shown.bars[1].left() - (shown.w + 4)) - plot * 4.0 / 14) <= 1);
        const QPoint onSecond(shown.bars[1].center());
        QCOMPARE(view->Picture().pixelColor(onSecond), view->Rows()[1].colour);
        QCOMPARE(view->HintAt(onSecond), view->Rows()[1].label +
                                             QStringLiteral("\nStart - 5/1/2001; End - 15/1/2001; Increment - DAYS"));
        // A point below every row gets the general hint.
        QCOMPARE(view->HintAt(QPoint(5, shown.height + 20)), QStringLiteral("Double click to edit the temporal data"));
    }

    void followsTemporalChanges() {
        Window w;
        TOMEValue& flow = w.TimeSeries(*w.AddGauge("G1"), kMonthlyStep, Day(2001, 1, 1), 12);
        TfrmTemporalDataView* view = w.Open();
        QCOMPARE(view->Axis().end, Day(2002, 1, 1));
        // Moving the start date updates the axis at once, so a plain compare holds.
        flow.Temporal()->SetStartDate(Day(2000, 1, 1));
        QCOMPARE(view->Axis().start, Day(2000, 1, 1));
        QCOMPARE(view->Axis().end, Day(2001, 1, 1));
        // A longer series reaches further once the program is idle.
        flow.Resize(24, 1);
        // Resizing is picked up only when idle, so the comparison is retried until it holds or
        // times out.
        QTRY_COMPARE(view->Axis().end, Day(2002, 1, 1));
        flow.ClearTemporal();
        QVERIFY(view->Rows().empty());
    }

    void rowCommandsOpenTheValue() {
        Window w;
        TOMEValue& flow = w.TimeSeries(*w.AddGauge("G1"), kDailyStep, Day(2001, 1, 1), 3);
        QString edited;
        w.window.EntryPoints().editTemporalInformation = [&](TOMEValue& value, const QString& title) {
            // Records the title only for the expected value, so the later compare also proves
            // which value was edited.
            edited = &value == &flow ? title : QStringLiteral("another value");
            return true;
        };
        TfrmTemporalDataView* view = w.Open();
        // With no row under the popup, editing is disabled.
        view->SetPopupRow(-1);
        view->PreparePopup();
        QVERIFY(!view->ActnEditTemporal->isEnabled());
        view->SetPopupRow(0);
        view->PreparePopup();
        QVERIFY(view->ActnEditTemporal->isEnabled());
        QVERIFY(view->ActnViewGraph->isEnabled());
        view->ActnEditTemporal->trigger();
        QCOMPARE(edited, view->Rows()[0].label);
        view->ActnViewGraph->trigger();
        auto* graph = qobject_cast<TfrmGraphView*>(w.window.ActiveView());
        QVERIFY(graph != nullptr);
        // Viewing the graph opens a graph view whose first series is the row's own value.
        QCOMPARE(graph->SeriesAt(0).value, &flow);
    }
};

namespace {
// The static object adds the test class to the frame test registry when the program loads.
const RegisterFrameTest<TemporalViewTest> registration;
}

}  // namespace dorirav::testing

#include "temporal_view_test.moc"
