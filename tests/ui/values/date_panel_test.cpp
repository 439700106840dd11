// The date panel: the date its boxes stand for at each scale, the boxes a
// date shows, and the day box following the month and year.
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include "frame_test_registry.h"
#include "model/calendar.h"
#include "ui/values/date_panel.h"

namespace dorirav::testing {

namespace {

// EncodeDate's result is dereferenced unchecked, so callers pass only real dates. hour / 24 adds
// the fraction of a day; hour 7 adds about 0.2917.
double Date(int year, int month, int day, int hour = 0) { return *EncodeDate(year, month, day) + hour / 24.0; }

}  // namespace

class DatePanelTest : public QObject {
    Q_OBJECT

private slots:
    // The boxes are passed as hour, day, month, year. Each coarser scale drops the finer boxes:
    // daily ignores hour 7, monthly sets the day to 1, and yearly also sets the month to 1. A
    // scale of 2.0 matches no step and gives 0.
    void composedDateFollowsTheScale_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("expected");
        QTest::newRow("hourly") << kHourlyStep << Date(2001, 1, 31, 7);
        QTest::newRow("daily") << kDailyStep << Date(2001, 1, 31);
        QTest::newRow("monthly") << kMonthlyStep << Date(2001, 1, 1);
        QTest::newRow("yearly") << kYearlyStep << Date(2001, 1, 1);
        QTest::newRow("no kind") << 2.0 << 0.0;
    }
    void composedDateFollowsTheScale() {
        QFETCH(double, scale);
        QFETCH(double, expected);
        QCOMPARE(ComposePanelDate(scale, {7, 31, 1, 2001}), expected);
    }

    // 31 February and the year 10000 both give 0 rather than a rolled-over date.
    void invalidBoxesMakeNoDate() {
        QCOMPARE(ComposePanelDate(kDailyStep, {0, 31, 2, 2001}), 0.0);
        QCOMPARE(ComposePanelDate(kYearlyStep, {0, 1, 1, 10000}), 0.0);
    }

    // The hour is rounded, so 5:30 goes to 6. At 23:45 on 31 December the date rounds to midnight
    // and carries to 1 January of the next year. At 23:36 on 29 February 2004 it carries to 1
    // March.
    void splitRoundsToTheNearestHourAndCarriesMidnight_data() {
        QTest::addColumn<double>("date");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::newRow("whole hour") << Date(2001, 3, 4, 5) << 5 << 4 << 3 << 2001;
        QTest::newRow("half past rounds up") << Date(2001, 3, 4, 5) + 0.5 / 24 << 6 << 4 << 3 << 2001;
        QTest::newRow("before midnight carries") << Date(2001, 12, 31, 23) + 0.75 / 24 << 0 << 1 << 1 << 2002;
        QTest::newRow("leap day carries") << Date(2004, 2, 29, 23) + 0.6 / 24 << 0 << 1 << 3 << 2004;
    }
    void splitRoundsToTheNearestHourAndCarriesMidnight() {
        QFETCH(double, date);
        const DatePanelFields fields = SplitPanelDate(date);
        QTEST(fields.hour, "hour");
        QTEST(fields.day, "day");
        QTEST(fields.month, "month");
        QTEST(fields.year, "year");
    }

    // At the monthly scale SetDate cuts 31 January to the 1st and emits no Changed. The month box
    // shows at this scale, and the day box does not.
    void setDateIsCutToTheScaleAndQuiet() {
        TOMEDatePanel panel;
        QSignalSpy changes(&panel, &TOMEDatePanel::Changed);
        panel.SetDateScale(kMonthlyStep);
        panel.SetDate(Date(2001, 1, 31));
        QCOMPARE(panel.GetDate(), Date(2001, 1, 1));
        QCOMPARE(changes.count(), 0);
        QVERIFY(panel.MonthBox()->isVisibleTo(&panel));
        QVERIFY(!panel.DayBox()->isVisibleTo(&panel));
    }

    // Moving the month from January to February clamps day 31 to 28 in 2001 and emits Changed once
    // for that edit. The day maximum then follows the year (29 in 2004) and the month (30 in
    // April).
    void dayFollowsMonthAndLeapYear() {
        TOMEDatePanel panel;
        QSignalSpy changes(&panel, &TOMEDatePanel::Changed);
        panel.SetDateScale(kDailyStep);
        panel.SetDate(Date(2001, 1, 31));
        panel.MonthBox()->setValue(2);
        QCOMPARE(panel.DayBox()->value(), 28);
        QCOMPARE(panel.GetDate(), Date(2001, 2, 28));
        QCOMPARE(changes.count(), 1);
        panel.YearBox()->setValue(2004);
        QCOMPARE(panel.DayBox()->maximum(), 29);
        panel.MonthBox()->setValue(4);
        QCOMPARE(panel.DayBox()->maximum(), 30);
    }

    void visibleBoxesFollowTheScale() {
        TOMEDatePanel panel;
        // Builds a four-character mask of visible boxes, in the order hour, day, month, year.
        const auto visible = [&panel] {
            QString shown;
            for (QSpinBox* box : {panel.HourBox(), panel.DayBox(), panel.MonthBox(), panel.YearBox()})
                shown += box->isVisibleTo(&panel) ? QLatin1Char('1') : QLatin1Char('0');
            return shown;
        };
        panel.SetDateScale(kHourlyStep);
        QCOMPARE(visible(), QStringLiteral("1111"));
        panel.SetDateScale(kDailyStep);
        QCOMPARE(visible(), QStringLiteral("0111"));
        panel.SetDateScale(kYearlyStep);
        QCOMPARE(visible(), QStringLiteral("0001"));
        // 3.0 is no known step, so the panel falls back to yearly and reports kYearlyStep.
        panel.SetDateScale(3.0);
        QCOMPARE(visible(), QStringLiteral("0001"));
        QCOMPARE(panel.DateScale(), kYearlyStep);
    }
};

namespace {
// Static registration object, kept in an anonymous namespace so its name stays local to this file.
const RegisterFrameTest<DatePanelTest> registration;
}

}  // namespace dorirav::testing

#include "date_panel_test.moc"
