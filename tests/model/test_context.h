#pragma once
// A project manager stand-in for data model tests: records notices and
// modifications, answers settings from a map, offers the run clock facts
// the tests set, and installs itself (and optionally fresh project data)
// for its lifetime.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fake_host.h"
#include "model/abstract_object.h"
#include "model/project_data.h"

namespace dorirav::testing {

class TestContext : public ProjectContext {
public:
    TestContext() : previous_(CurrentContext()) { SetCurrentContext(this); }
    ~TestContext() override { SetCurrentContext(previous_); }
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;

    void MarkModified() override { ++modifiedCount; }
    void Notify(const ChangeNotice& notice) override { notices.push_back(notice); }
    HostServices& Host() override { return host; }

    bool RangeChecking() const override { return rangeChecking; }
    bool ModelRunning() const override { return modelRunning; }
    void ReportRunMessage(int category, const std::string& text) override {
        runMessages.emplace_back(category, text);
    }

    bool ShowIDs() const override { return showIDs; }
    int ReadSettingInteger(const std::string& section, const std::string& key, int defaultValue) const override {
        auto found = settings.find(section + "/" + key);
        return found == settings.end() ? defaultValue : found->second;
    }

    bool TemporalData() const override { return temporalData; }
    int FoundStepCount() const override { return foundStepCount; }
    double FirstDate() const override { return firstDate; }
    double StepLength() const override { return stepLength; }
    void ComputeRunPeriod() override { ++computeRunPeriodCount; }

    // A manager deletes an object by destroying it.
    void DeleteObject(TOMEDObject* object) override {
        deletedObjects.push_back(object);
        delete object;
    }

    // Notices of one kind, in order.
    std::vector<ChangeNotice> NoticesOfKind(std::uint8_t kindCode) const {
        std::vector<ChangeNotice> result;
        for (const auto& notice : notices)
            if (notice.kind == kindCode) result.push_back(notice);
        return result;
    }
    void ClearRecords() {
        notices.clear();
        modifiedCount = 0;
        host.Clear();
    }

    FakeHost host;
    std::vector<ChangeNotice> notices;
    int modifiedCount = 0;
    bool rangeChecking = false;
    bool modelRunning = false;
    std::vector<std::pair<int, std::string>> runMessages;
    bool showIDs = false;
    // Keyed "section/key".
    std::map<std::string, int> settings;
    bool temporalData = false;
    int foundStepCount = 0;
    double firstDate = 0;
    double stepLength = 1;
    int computeRunPeriodCount = 0;
    std::vector<TOMEDObject*> deletedObjects;

private:
    ProjectContext* previous_;
};

// Fresh project data, open and current for the lifetime of the fixture.
class TestProject {
public:
    TestProject() : scope_(&data) { data.ProjectOpen = true; }

    TOMEProjectData data;

private:
    CurrentProjectDataScope scope_;
};

}  // namespace dorirav::testing
