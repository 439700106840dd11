/*
 * Checks the temporal definition that a one-row value carries. It covers how a date maps to a
 * 1-based step index for each step length, the date of the last column, which setter calls raise
 * change notices, the definition's record round trip and how it follows the value that owns it.
 * Lengths 1/24, 1, 31 and 365 select hourly, daily, monthly and yearly steps. Any other length, a
 * NaN date or a date before the start gives step 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/calendar.h"
#include "model/tagged_stream.h"
#include "model/temporal.h"
#include "model/value.h"
#include "test_context.h"

namespace dorirav {
namespace {

// Dereferences the encoded date without a check, so it takes only valid calendar dates.
double Date(int year, int month, int day) { return *EncodeDate(year, month, day); }

TEST(TemporalSteps, IndexOfADateByStepKind) {
    struct Case {
        const char* what;
        double start;
        double length;
        double date;
        int step;
    };
    // 18:00 on 15 March 2000, so the hourly and monthly cases start partway through a period.
    const double march15 = Date(2000, 3, 15) + 0.75;
    // Daily steps round the day offset half to even and then add one, so 0.49 and 0.5 both give 1
    // and 1.5 rounds to 2, giving 3. Monthly steps count calendar months: all of March 2000 is
    // step 1 and February 2001, 11 months on, is step 12. Yearly counts years, so 2003 gives 4.
    // Hourly takes the whole hours elapsed, so 5.2 gives 6.
    const Case cases[] = {
        {"hourly, same hour", march15, 1.0 / 24, march15, 1},
        {"hourly, five hours on", march15, 1.0 / 24, march15 + 5.2 / 24, 6},
        {"hourly, before", march15, 1.0 / 24, march15 - 1.0 / 24, 0},
        {"daily, later that day", Date(2000, 1, 1), 1, Date(2000, 1, 1) + 0.49, 1},
        {"daily, half a day rounds to even", Date(2000, 1, 1), 1, Date(2000, 1, 1) + 0.5, 1},
        {"daily, one and a half days", Date(2000, 1, 1), 1, Date(2000, 1, 1) + 1.5, 3},
        {"daily, 31 January", Date(2000, 1, 1), 1, Date(2000, 1, 31), 31},
        {"monthly, start of March", march15, 31, Date(2000, 3, 1), 1},
        {"monthly, end of March", march15, 31, Date(2000, 3, 31) + 0.9, 1},
        {"monthly, February 2001", march15, 31, Date(2001, 2, 10), 12},
        {"monthly, February 2000", march15, 31, Date(2000, 2, 29), 0},
        {"yearly", march15, 365, Date(2003, 1, 1), 4},
        {"no kind", march15, 7, march15 + 70, 0},
        {"not a date", march15, 31, std::nan(""), 0},
        {"too many hours", march15, 1.0 / 24, 1e12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOMETemporal definition;
        definition.SetStartDate(c.start);
        // A date so far out that its hour count cannot be held also gives 0.
        EXPECT_EQ(definition.StepIndexOf(c.date, c.length), c.step);
    }
}

// Twelve columns from 15 March 2000. Monthly, the last column is 11 months on and lands on 1
// February 2001. Daily, it is 11 days on, 26 March.
TEST(TemporalSteps, EndDateIsTheDateOfTheLastColumn) {
    TOMEValue value(12, VP_DOUBLE, VF_MATRIX, 1);
    value.MakeTemporal();
    value.Temporal()->SetStartDate(Date(2000, 3, 15));
    value.Temporal()->SetStepLength(31);
    EXPECT_EQ(value.Temporal()->EndDate(), Date(2001, 2, 1));
    value.Temporal()->SetStepLength(1);
    EXPECT_EQ(value.Temporal()->EndDate(), Date(2000, 3, 26));
}

TEST(TemporalDefinition, SettersAnnounceOnlyChanges) {
    testing::TestContext context;
    TOMETemporal definition;
    // These are the codes the definition starts with; a failed load below returns the same 12.
    EXPECT_EQ(definition.LoadErrorCode, 12);
    EXPECT_EQ(definition.KindCode, kind::Temporal);
    // Setters announce only while the definition is flagged as listed.
    definition.InMainList = true;
    // The defaults are start 0 and length 0, so these calls change nothing and raise no notice.
    definition.SetStartDate(0);
    definition.SetStepLength(0);
    EXPECT_TRUE(context.notices.empty());
    // Two real changes and one repeat give two notices, each naming the definition itself.
    definition.SetStartDate(36526);
    definition.SetStepLength(1);
    definition.SetStepLength(1);
    ASSERT_EQ(context.notices.size(), 2u);
    EXPECT_EQ(context.notices[0].kind, kind::Temporal);
    EXPECT_EQ(context.notices[0].item, &definition);
    // The definition was never added to a list, so the flag is cleared again before it is
    // destroyed.
    definition.InMainList = false;
}

TEST(TemporalDefinition, RecordRoundTripsAndRejectsShortData) {
    TOMETemporal definition;
    definition.SetStepLength(1.0 / 24);
    definition.SetStartDate(36526.25);
    std::string bytes;
    TTaggedWriter writer(bytes);
    ASSERT_EQ(definition.SaveToStream(writer), 0);

    TTaggedReader reader(bytes, 5);
    TOMETemporal loaded;
    ASSERT_EQ(loaded.LoadFromStream(reader), 0);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(loaded.StepLength(), 1.0 / 24);
    EXPECT_EQ(loaded.StartDate(), 36526.25);
    // A loaded definition is tied to no value until its pointers are resolved.
    EXPECT_EQ(loaded.Value(), nullptr);

    // Dropping the last byte makes the load fail with code 12.
    const std::string shortBytes = bytes.substr(0, bytes.size() - 1);
    TTaggedReader shortReader(shortBytes, 5);
    TOMETemporal broken;
    EXPECT_EQ(broken.LoadFromStream(shortReader), 12);
}

TEST(TemporalDefinition, LivesAndDiesWithItsValue) {
    testing::TestProject project;
    auto* value = new TOMEValue(3, VP_DOUBLE, VF_MATRIX, 1);
    project.data.Values.Add(value);
    // Making a listed value temporal adds its definition to the project's list of temporals.
    value->MakeTemporal();
    ASSERT_EQ(project.data.Temporals.Count(), 1);
    EXPECT_EQ(project.data.Temporals.ItemAt(0), value->Temporal());

    // A definition handed to another value leaves the first one.
    TOMEValue other(3, VP_DOUBLE, VF_MATRIX, 1);
    TOMETemporal* definition = value->Temporal();
    // Adopting moves the definition: the first value loses it, and the definition points at its
    // new value.
    other.AdoptTemporal(definition);
    EXPECT_EQ(value->Temporal(), nullptr);
    EXPECT_EQ(definition->Value(), &other);
    // Handing it back before the delete means destroying the value removes the definition from the
    // list, and other is left with none.
    value->AdoptTemporal(definition);

    delete value;
    EXPECT_EQ(project.data.Temporals.Count(), 0);
    EXPECT_EQ(other.Temporal(), nullptr);
}

}  // namespace
}  // namespace dorirav
