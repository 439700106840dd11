// The tools plug-in's importers, through the real request host.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "importers.h"
#include "model/items_class.h"
#include "model/items_object.h"
#include "plugins/host/request_host.h"
#include "project_fixture.h"

namespace dorirav::testing {
namespace {

using zividirir::ImportLog;

// True only when some element equals line exactly; partial matches do not count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A class "Reach" with the scalar template "OFSinit" and objects 027RP and 034RP.
class ImportersTest : public ProjectFixture {
protected:
    // Each test starts from a new project file in the fixture's folder. The ASSERT stops the test
    // if that file cannot be created.
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_EQ(manager.NewProject(PathOf("reaches.zud")), 0);
        reach = AddClass("Reach");
        AddTemplate(reach, "OFSinit");
        first = AddObject(reach, "027RP");
        second = AddObject(reach, "034RP");
    }

    // A reference into the project's own value, so changes made through it are seen by the
    // importers, and the other way round.
    TOMEValue& ValueOf(TOMEDObject* object) { return *DataOf(object, "OFSinit")->Value; }
    // Written in binary mode so the line ends reach the importer exactly as given. Returns the
    // full path.
    std::string File(const std::string& name, const std::string& text) {
        std::ofstream(PathOf(name), std::ios::binary) << text;
        return PathOf(name);
    }
    // Both objects are always chosen. The empty name gives the folder where the tests place files
    // named by template and object, such as OFSinit027RP.csv.
    zividirir::MatrixImport Choice(bool transpose = false) {
        return {reach->ClassID, "OFSinit", {first->ObjectID, second->ObjectID}, PathOf(""), transpose};
    }

    TOMEClass* reach = nullptr;
    TOMEDObject* first = nullptr;
    TOMEDObject* second = nullptr;
    // The order matters because members are built in declaration order: requests needs manager,
    // scope needs requests, and host is built from the request function after both exist.
    plugins::RequestHost requests{manager};
    plugins::RequestHostScope scope{requests};
    zividirir::HostProxy host{plugins::RequestHost::Function()};
};

TEST_F(ImportersTest, MatrixFilesFillTheValuesPlainOrTransposed) {
    File("OFSinit027RP.csv", "1,2,3,4\n5,6,7,8\n9,10,11,12.5\n");
    File("OFSinit034RP.csv", "0.5\n");
    // The same files are read on both passes, so the transposed pass overwrites what the plain
    // pass stored.
    for (const bool transpose : {false, true}) {
        ImportLog log;
        EXPECT_EQ(zividirir::ImportMatrices(host, Choice(transpose), log), 2);
        const TOMEValue& value = ValueOf(first);
        ASSERT_TRUE(value.IsMatrix());
        EXPECT_EQ(value.Precision(), VP_DOUBLE);
        EXPECT_EQ(value.Width(), transpose ? 3 : 4);
        EXPECT_EQ(value.Height(), transpose ? 4 : 3);
        for (int line = 1; line <= 3; ++line)
            for (int field = 1; field <= 4; ++field) {
                const double expected = line == 3 && field == 4 ? 12.5 : (line - 1) * 4 + field;
                // In the plain pass, field is the first index and line the second. In the
                // transposed pass they swap, matching the 4 by 3 and 3 by 4 sizes checked above.
                EXPECT_EQ(transpose ? value.GetElement(line, field) : value.GetElement(field, line), expected);
            }
        EXPECT_EQ(ValueOf(second).GetElement(1, 1), 0.5);
        EXPECT_TRUE(log.messages.empty());
        EXPECT_EQ(Has(log.lines, "transpose .. 3, 4"), transpose);
    }
}

TEST_F(ImportersTest, UnusableFilesLeaveTheirValueAndTheImportGoesOn) {
    struct Case {
        const char* text;
        const char* message;
        const char* logLine;
    };
    const Case cases[] = {
        {"1,2,3\n4,5,6,7\n", "columns per row inconsistency detected", "3,4"},
        {"1,2\n3,x\n", "Non-numeric Data in input file...  rejecting", nullptr},
        {"\n\n", nullptr, "empty file - rejected"},
        {"1;5\n", "Non-numeric Data in input file...  rejecting", nullptr},
    };
    File("OFSinit034RP.csv", "2.5\n");
    // A marker that each rejected file must leave in place. 034RP still imports each time, so
    // every case counts 1.
    ValueOf(first).SetElement(1, 1, 9);
    for (const Case& c : cases) {
        const std::string path = File("OFSinit027RP.csv", c.text);
        ImportLog log;
        EXPECT_EQ(zividirir::ImportMatrices(host, Choice(), log), 1) << c.text;
        EXPECT_TRUE(ValueOf(first).IsScalar()) << c.text;
        EXPECT_EQ(ValueOf(first).GetElement(1, 1), 9) << c.text;
        EXPECT_EQ(ValueOf(second).GetElement(1, 1), 2.5) << c.text;
        if (c.message != nullptr) {
            EXPECT_EQ(log.messages, std::vector<std::string>{c.message}) << c.text;
        }
        if (c.logLine != nullptr) {
            EXPECT_TRUE(Has(log.lines, c.logLine)) << c.text;
        }
    }
    // The inconsistent-rows file is imported again to check one more log line, which the case
    // table has no column for.
    ImportLog log;
    File("OFSinit027RP.csv", "1,2,3\n4,5,6,7\n");
    zividirir::ImportMatrices(host, Choice(), log);
    EXPECT_TRUE(Has(log.lines, "inconsitency in matrix dimension"));
}

TEST_F(ImportersTest, ItemsAreFoundWhenTheImportStarts) {
    File("OFSinit027RP.csv", "1\n");
    File("OFSinit034RP.csv", "2\n");
    // Taken before the deletion, so the choice still lists the deleted object's id. The importer
    // skips that id when it looks the items up and imports only 034RP.
    zividirir::MatrixImport choice = Choice();
    manager.DeleteDObject(first);
    ImportLog log;
    EXPECT_EQ(zividirir::ImportMatrices(host, choice, log), 1);
    EXPECT_EQ(ValueOf(second).GetElement(1, 1), 2);

    // A missing file is reported and the others still come in.
    std::filesystem::remove(PathOf("OFSinit034RP.csv"));
    log = {};
    // Both objects now fail: one no longer exists and the other's file is missing, giving one
    // message each.
    EXPECT_EQ(zividirir::ImportMatrices(host, choice, log), 0);
    EXPECT_EQ(log.messages.size(), 2u);
    // A template name the class does not have skips the object, even though Gone034RP.csv exists.
    choice.templateName = "Gone";
    log = {};
    File("Gone034RP.csv", "3\n");
    EXPECT_EQ(zividirir::ImportMatrices(host, choice, log), 0);
    EXPECT_TRUE(Has(log.lines, "data template Gone is gone - skipped 034RP"));
}

TEST_F(ImportersTest, ScalarLinesSetTheCheckedObjectsOfTheirExactName) {
    ValueOf(second).SetElement(1, 1, 4);
    const zividirir::ScalarImport choice{reach->ClassID, "OFSinit", {first->ObjectID, second->ObjectID}};
    ImportLog log;
    const int imported = zividirir::ImportScalars(
        host, choice, "027RP,3.141592\n034RP,abc\n027rp,7\nno comma here\n", log);
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(ValueOf(first).GetElement(1, 1), 3.141592);
    EXPECT_EQ(ValueOf(first).Precision(), VP_DOUBLE);
    EXPECT_TRUE(ValueOf(first).IsScalar());
    EXPECT_EQ(ValueOf(second).GetElement(1, 1), 4);
    EXPECT_TRUE(Has(log.lines, "non-numeric data detected"));
    EXPECT_TRUE(Has(log.lines, "Problem making sense of line 4 of import file."));
    EXPECT_FALSE(Has(log.lines, "attempting 027rp"));
}

TEST_F(ImportersTest, SettingsAreWrittenOnlyWithTheLockReleased) {
    zividirir::SettingsEditor settings(host);
    // Writes are refused until the lock is released, and the refused write stores nothing.
    EXPECT_EQ(settings.Write("Tools", "Colour", "red"), "Writing is disabled by default because it is DANGEROUS!");
    EXPECT_EQ(settings.Read("Tools", "Colour"), "(None)");
    EXPECT_EQ(settings.SetLocked(false), "PLEASE be careful when writing strings to the project file.");
    EXPECT_EQ(settings.Write("Tools", "Colour", "red"), std::nullopt);
    EXPECT_EQ(settings.Read("Tools", "Colour"), "red");
    EXPECT_TRUE(Has(host.SettingSections(), "Tools"));
    EXPECT_EQ(host.SettingKeys("Tools"), std::vector<std::string>{"Colour"});
}

TEST_F(ImportersTest, DataLinksAreListedDestinationFirst) {
    AddTemplate(reach, "Outflow");
    // first's Outflow feeds second's OFSinit. The CSV lists that pair with the destination before
    // the source.
    ASSERT_EQ(Link(first, "Outflow", second, "OFSinit"), 0);
    EXPECT_EQ(zividirir::DataLinksCsv(host),
              "destination object, destination data template, source object, source data template\n"
              "034RP,OFSinit,027RP,Outflow\n");
}

}  // namespace
}  // namespace dorirav::testing
