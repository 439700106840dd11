#pragma once
// A model run for library tests: a project that forwards value reports to
// the run message reporter, message levels the test chooses (every category
// logged and not halting unless a test says otherwise), a daily run clock,
// and helpers that build values.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_host.h"
#include "model/abstract_object.h"
#include "model/calendar.h"
#include "model/temporal.h"
#include "model/value.h"
#include "runtime/library_context.h"
#include "runtime/run_clock.h"
#include "runtime/run_messages.h"

namespace dorirav::testing {

class LibraryProject final : public ProjectContext, public RunMessageContext {
public:
    void MarkModified() override {}
    void Notify(const ChangeNotice& notice) override { notices.push_back(notice); }
    HostServices& Host() override { return host; }
    bool RangeChecking() const override { return rangeChecking; }
    bool ModelRunning() const override { return true; }
    void ReportRunMessage(int category, const std::string& text) override {
        TheRunState().ReportRunMessage(category, text);
    }
    bool ShowIDs() const override { return false; }
    int ReadSettingInteger(const std::string&, const std::string&, int defaultValue) const override {
        return defaultValue;
    }
    bool TemporalData() const override { return false; }
    int FoundStepCount() const override { return 0; }
    double FirstDate() const override { return 0; }
    double StepLength() const override { return 1; }
    void ComputeRunPeriod() override {}
    void DeleteObject(TOMEDObject*) override {}

    int MessageLevel(int category) const override { return levels.at(static_cast<std::size_t>(category)); }
    int MaxMessagesInLog() const override { return 1000; }
    bool DebugInfo() const override { return false; }
    std::optional<RunLocation> ExecutingModel() const override { return std::nullopt; }
    void MessageLogged(const RunMessage&) override {}

    FakeHost host;
    std::vector<ChangeNotice> notices;
    bool rangeChecking = false;
    std::array<int, message_category::Count> levels{1, 1, 1, 1, 1, 1};
};

// 1 January 2000, the first day of the test run.
inline double RunStart() { return *EncodeDate(2000, 1, 1); }

class LibraryRunTest : public ::testing::Test {
protected:
    LibraryRunTest() : environment_({&clock, nullptr}) {
        SetCurrentContext(&project);
        TheRunState().SetContext(&project);
        TheRunState().ClearMessages();
        TheRunState().StopRequested = false;
        library::TheLibrary().Temporaries().Free();
        library::TheLibrary().TestCalls = 0;
        clock.StartDate = RunStart();
        clock.CurrentDate = RunStart();
        clock.StepLength = kDailyStep;
        clock.StepCount = 10;
    }
    ~LibraryRunTest() override {
        EXPECT_FALSE(project.host.HasUnusedAnswers());
        TheRunState().SetContext(nullptr);
        TheRunState().StopRequested = false;
        SetCurrentContext(nullptr);
    }

    // The run messages logged so far, as (category, text).
    std::vector<std::pair<int, std::string>> Reports() const {
        std::vector<std::pair<int, std::string>> reports;
        for (const RunMessage& message : TheRunState().Messages()) reports.emplace_back(message.category, message.text);
        return reports;
    }

    void SetDay(int step) { clock.CurrentDate = RunStart() + (step - 1); }

    LibraryProject project;
    TOMETemporalManager clock;

private:
    library::LibraryEnvironmentScope environment_;
};

inline std::unique_ptr<TOMEValue> Scalar(double v, ValuePrecType precision = VP_DOUBLE) {
    auto value = std::make_unique<TOMEValue>(1, precision, VF_SCALAR, 1);
    value->StoreElementAt(0, v);
    return value;
}

// A matrix given row by row: rows.size() rows of equal length.
inline std::unique_ptr<TOMEValue> Matrix(std::initializer_list<std::initializer_list<double>> rows,
                                         ValuePrecType precision = VP_DOUBLE) {
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows.begin()->size());
    auto value = std::make_unique<TOMEValue>(width, precision, VF_MATRIX, height);
    int y = 1;
    for (const auto& row : rows) {
        int x = 1;
        for (double e : row) value->StoreElementAt(static_cast<std::size_t>((x++ - 1) * height + y - 1), e);
        ++y;
    }
    return value;
}

// A daily temporal value starting on the run's first day, one element per step.
inline std::unique_ptr<TOMEValue> Temporal(std::initializer_list<double> steps, ValuePrecType precision = VP_DOUBLE) {
    auto value = Matrix({steps}, precision);
    value->MakeTemporal();
    value->Temporal()->SetStartDate(RunStart());
    value->Temporal()->SetStepLength(kDailyStep);
    return value;
}

// The elements of a value row by row.
inline std::vector<std::vector<double>> Rows(const TOMEValue& value) {
    std::vector<std::vector<double>> rows;
    for (int y = 1; y <= value.Height(); ++y) {
        rows.emplace_back();
        for (int x = 1; x <= value.Width(); ++x) rows.back().push_back(value.GetElement(x, y));
    }
    return rows;
}

}  // namespace dorirav::testing
