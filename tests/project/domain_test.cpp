/*
 * Tests the domain and class files through ExportDomain and ImportDomain against a fixture
 * project, checking both what is written and what a read brings back. Most tests either export the
 * project BuildProject makes, or write file text by hand and import it into a cleared project.
 * They then compare the fixture's sorted Dump, the item lists, or the messages the fake host
 * collected. A domain import asks before replacing the project; answers are queued on the fake
 * host beforehand, and ImportText turns the question off. The cases cover full round trips,
 * duplicate and predefined classes, malformed records that stop an import, links and save values
 * skipped with warnings, large template defaults, older encodings and line feeds, and export
 * failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "domain_fixture.h"
#include "project/domain_file.h"

namespace dorirav {
namespace {

using testing::DomainFixture;
using testing::ReadFile;
using testing::WriteFile;

class DomainTest : public DomainFixture {
protected:
    // A null class list exports every class.
    bool Export(int mode, const char* name) {
        return ExportDomain(manager, mode, nullptr, Path(name));
    }
    bool ImportProject(const char* name) {
        // Queues Yes for the question a domain import asks before it replaces the project.
        host.QueueAnswer(MessageAnswer::Yes);
        return ImportDomain(manager, domainmode::Domain, Path(name));
    }
    // Imports hand-written file text into a fresh project.
    bool ImportText(const std::string& text) {
        WriteFile(folder / "hand.dom", text);
        // Drops earlier messages, so Messages shows only this import's messages.
        host.Clear();
        return ImportDomain(manager, domainmode::Domain, Path("hand.dom"), /*confirm=*/false);
    }
    std::vector<std::string> Messages() const { return host.Messages(); }
    std::vector<std::string> ClassNames() {
        std::vector<std::string> names;
        for (const TOMEClass* item : Data().Classes) names.push_back(item->Name);
        return names;
    }
    TOMEClass* ClassNamed(const std::string& name) {
        for (TOMEClass* item : Data().Classes)
            if (item->Name == name) return item;
        return nullptr;
    }
};

TEST_F(DomainTest, AProjectComesBackWholeThroughADomainFile) {
    BuildProject();
    const std::string before = Dump();
    ASSERT_TRUE(Export(domainmode::Domain, "all.dom"));
    // The export's last host message reports success.
    EXPECT_EQ(host.Messages().back(), "Done.");

    // The import replaces the whole project, so an identical Dump means every item, value and
    // reference came back.
    ASSERT_TRUE(ImportProject("all.dom"));
    EXPECT_EQ(Dump(), before);
    // No second predefined class, and the top of the hierarchy is the
    // project's own global object.
    const std::vector<std::string> names = ClassNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Delay Class"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Global Class"), 1);
    // Reach and Delay, the two objects BuildProject placed under the global object.
    EXPECT_EQ(manager.GetGlobalObject()->Children.Count(), 2);

    // The objects come back in their places with their ids, though the file
    // groups them by class: exported again, the text is the same.
    ASSERT_TRUE(Export(domainmode::Domain, "again.dom"));
    EXPECT_EQ(ReadFile(folder / "again.dom"), ReadFile(folder / "all.dom"));
}

TEST_F(DomainTest, AClassListedTwiceIsReadOnce) {
    // Each class is listed twice: A as a user class, and Delay Class as the predefined one.
    const std::string text =
        "[Classes]\r\n1=1 \"A\" \"\" \"\"\r\n2=1 \"A\" \"\" \"\"\r\n3=10000 \"Delay Class\" \"\" \"\"\r\n"
        "4=10000 \"Delay Class\" \"\" \"\"\r\n"
        "[Objects in A (1)]\r\n2=5 1 \"a\" \"\" -1 0 -1\r\n"
        "[Objects in Delay Class (10000)]\r\n3=6 10000 \"d\" \"\" -1 0 -1\r\n";
    EXPECT_TRUE(ImportText(text));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Cannot import duplicate class - A",
                                                    "Cannot import duplicate class - Delay Class"}));
    // The global object plus a and d. Both objects are still read after the duplicate class lines
    // are dropped.
    EXPECT_EQ(Data().DObjects.Count(), 3);
}

TEST_F(DomainTest, WritesRecordsInTheFileForm) {
    BuildProject();
    ASSERT_TRUE(Export(domainmode::Domain, "all.dom"));
    const std::string text = ReadFile(folder / "all.dom");
    // Fragments searched for anywhere in the file. CR LF, quotes and NUL inside text are written
    // as escape sequences, and every record line ends in CR LF.
    const char* const expected[] = {
        "[Information]\r\nClasses=ClassID \"Name\" \"Description\" \"IconInformation\"\r\n",
        "[Classes]\r\n",
        "=1 \"River\" \"Flows#x013x##EOLN#downhill\" \"BM#x000x##x001x##y034y#\xC3\xBF\xE2\x82\xAC#x010x#\"\r\n",
        "[Data Templates in River (1)]\r\n1=1 1 \"Flow\" 0 2 1 1 1 \"Flow\" \"Flow data\" 3\r\n",
        "[Symbols in River (1) - Routing (1)]\r\n",
        "  // routes the #y034y#flow#y034y##x013x##EOLN#",
        "[Data Instances in River (1) - Reach (1)]\r\n1=1 0 4 \"DOUBLE SCALAR 0 1 1 2.50000\" \"a#x013x##EOLN#b\"\r\n",
        "[Objects in Gauge (2)]\r\n",
        "=2 2 \"Gauge at #y034y#bridge#y034y#\" \"About Gauge at #y034y#bridge#y034y#\" -1 1 -1\r\n",
        "[Parse Results in River (1) - Reach (1)]\r\n1=3 2 0 1 \"DOUBLE SCALAR 0 1 1 9.75000\"\r\n",
        "[Component Objects]\r\n",
        " 100 \"carries#x013x##EOLN#100\"\r\n",
        "[Save Values]\r\n1=1 -1 1 1 2 Datainst\r\n2=2 2 0 -1 1 Datatemp\r\n",
        "[Run Libraries]\r\n1=3 \"First run\" \"12/12/2026\" \"10:00:00\" \"Wet#x013x##EOLN#year\"\r\n",
        "[RunCode]\r\nLast run code=3\r\n",
    };
    for (const char* part : expected) EXPECT_NE(text.find(part), std::string::npos) << part;
    // Every line ends in CR LF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
}

TEST_F(DomainTest, ClassFilesAddClassesOnceAndNeverThePredefinedOnes) {
    BuildProject();
    ASSERT_TRUE(Export(domainmode::Classes, "classes.cls"));
    const std::string text = ReadFile(folder / "classes.cls");
    // The class file lists the predefined Delay Class but no objects and no links.
    EXPECT_NE(text.find("\"Delay Class\""), std::string::npos);
    EXPECT_EQ(text.find("Objects in"), std::string::npos);
    EXPECT_EQ(text.find("[Data Links]"), std::string::npos);

    // Cleared, so the import reads into a project holding only its predefined classes and the
    // global object.
    manager.ClearProject();
    host.Clear();
    ASSERT_TRUE(ImportDomain(manager, domainmode::Classes, Path("classes.cls")));
    // The predefined classes appear once each, at the front, and the two user classes follow in
    // file order.
    EXPECT_EQ(ClassNames(), (std::vector<std::string>{"Delay Class", "Global Class", "River", "Gauge"}));
    TOMEClass* river = ClassNamed("River");
    ASSERT_EQ(river->DataTemplates.Count(), 3);
    EXPECT_EQ(river->DataTemplates.ItemAt(1)->DefaultHeight, 3);
    EXPECT_EQ(river->DataTemplates.ItemAt(1)->Precision, VP_SINGLE);
    ASSERT_EQ(river->Models.Count(), 2);
    const TOMEModel* routing = river->Models.ItemAt(0);
    EXPECT_TRUE(routing->IsCompiled());
    EXPECT_NE(routing->Formula.find("the \"flow\"\r\n"), std::string::npos);
    int bound = 0;
    // Counts the Routing symbols bound to a template; two are expected to be bound after the
    // import.
    for (const TOMESymbol* symbol : routing->Symbols) bound += symbol->DataTemplate != nullptr;
    EXPECT_EQ(bound, 2);
    EXPECT_EQ(river->Icon, std::string("BM\0\x01\"\xff\x80\n", 8));
    // Only the global object remains, because a class file brings no objects.
    EXPECT_EQ(Data().DObjects.Count(), 1);
    EXPECT_TRUE(Messages().empty());

    // A second import of the same file finds both user classes already present and reports each
    // one, so there are still four classes.
    ASSERT_TRUE(ImportDomain(manager, domainmode::Classes, Path("classes.cls")));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Cannot import duplicate class - River",
                                                    "Cannot import duplicate class - Gauge"}));
    EXPECT_EQ(Data().Classes.Count(), 4);
}

TEST_F(DomainTest, ADomainImportAsksBeforeReplacingTheProject) {
    BuildProject();
    ASSERT_TRUE(Export(domainmode::Domain, "all.dom"));
    const std::string before = Dump();
    // Answering No leaves the project untouched, and the import returns false.
    host.QueueAnswer(MessageAnswer::No);
    EXPECT_FALSE(ImportDomain(manager, domainmode::Domain, Path("all.dom")));
    EXPECT_EQ(Dump(), before);

    // A file that cannot be read leaves the project as it is.
    host.Clear();
    // false turns the question off, so the only message is the open failure.
    EXPECT_FALSE(ImportDomain(manager, domainmode::Domain, Path("missing.dom"), false));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Could not open " + Path("missing.dom")});
    EXPECT_EQ(Dump(), before);
}

struct MalformedCase {
    const char* records;
    const char* message;
};

TEST_F(DomainTest, AMalformedRecordStopsTheImportNamingSectionAndLine) {
    const std::string classes = "[Classes]\r\n1=1 \"A\" \"\" \"\"\r\n2=2 \"B\" \"\" \"\"\r\n";
    const std::string objects =
        "[Data Templates in A (1)]\r\n1=1 1 \"x\" 2 0 1 1 1 \"x\" \"\"\r\n"
        "[Objects in A (1)]\r\n2=5 1 \"a\" \"\" -1 0 -1\r\n"
        "[Data Instances in A (1) - a (5)]\r\n1=5 0 0 \"DOUBLE SCALAR 0 1 1 1.00000\" \"\"\r\n"
        "[Objects in B (2)]\r\n3=6 2 \"b\" \"\" -1 0 -1\r\n";
    const MalformedCase cases[] = {
        {"[Classes]\r\n1=x \"A\" \"\" \"\"\r\n", "Error in \"Classes\" at line 1:\n'x' is not a valid integer value"},
        {"[Classes]\r\n1=1 \"A\r\n", "Error in \"Classes\" at line 1:\nA quoted text has no closing quote"},
        {"[Classes]\r\n7=1 \"A\" \"\" \"\"\r\n[Data Templates in A (1)]\r\n1=1 1 \"x\" 2 0 1 1 1 \"x\" \"\"\r\n"
         "2=2 1 \"y\" 2 0 1.5 1 1 \"y\" \"\"\r\n",
         "Error in \"Data Templates in A (1)\" at line 2:\n'1.5' is not a valid integer value"},
        {"[Classes]\r\n1=1 \"A\" \"\" \"\"\r\n[Data Templates in A (1)]\r\n1=1 1 \"x\" 9 0 1 1 1 \"x\" \"\"\r\n",
         "Error in \"Data Templates in A (1)\" at line 1:\nThe data type 9 is not known"},
        {"[Data Links]\r\n4=5 0 7 0 -1 100 \"\"\r\n",
         "Error in \"Data Links\" at line 4:\nObject 5 or 7 does not exist - cannot create link"},
        {"[Data Templates in A (1)]\r\n1=1 1 \"x\" 2 0 1 1 1 \"x\" \"\"\r\n"
         "[Objects in A (1)]\r\n2=5 1 \"a\" \"\" -1 0 -1\r\n[Data Instances in A (1) - a (5)]\r\n"
         "1=5 0 0 \"DOUBLE MATRIX 0 9 9 1\" \"\"\r\n",
         "Error in \"Data Instances in A (1) - a (5)\" at line 1:\nThe value text is not valid"},
        {"[Objects in A (1)]\r\n2=5 1 \"a\" \"\" -1 0 -1\r\n[Parse Results in A (1) - a (5)]\r\n"
         "1=1 0 3 5 \"DOUBLE SCALAR 0 1 1 1\"\r\n",
         "Error in \"Parse Results in A (1) - a (5)\" at line 1:\nData 3 of object 5 does not exist"},
    };
    // Cases without a Classes section get classes A and B put in front, so their records have
    // classes to refer to.
    for (const MalformedCase& c : cases) {
        const std::string records = c.records;
        const std::string text = (records.find("[Classes]") == std::string::npos ? classes : "") + records;
        // Each case starts from a cleared project.
        manager.ClearProject();
        EXPECT_FALSE(ImportText(text)) << c.message;
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    }

    // What was read before the error stays.
    manager.ClearProject();
    // Links come last here, so A, B, the template, a, b and a's data are already in the project
    // when the bad link stops the import.
    EXPECT_FALSE(ImportText(classes + objects + "[Data Links]\r\n1=5 0 6 3 -1 100 \"\"\r\n"));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Error in \"Data Links\" at line 1:\nObject 5 or 6 does not exist - cannot create link"});
    ASSERT_NE(ClassNamed("A"), nullptr);
    // The global object plus a and b, both of which sit under the global object.
    EXPECT_EQ(Data().DObjects.Count(), 3);
    EXPECT_EQ(manager.GetGlobalObject()->Children.Count(), 2);
}

TEST_F(DomainTest, SkipsLinksAndSaveValuesItCannotMakeWithAWarning) {
    // Lines end in a lone LF here.
    const std::string text =
        "[Classes]\n1=1 \"A\" \"\" \"\"\n"
        "[Data Templates in A (1)]\n1=1 1 \"in\" 0 0 1 1 1 \"in\" \"\"\n2=2 1 \"out\" 1 0 1 1 1 \"out\" \"\"\n"
        "[Objects in A (1)]\n2=5 1 \"a\" \"\" -1 0 -1\n3=6 1 \"b\" \"\" -1 5 -1\n4=7 1 \"c\" \"\" -1 -1 -1\n"
        "[Data Instances in A (1) - a (5)]\n1=5 0 0 \"DOUBLE SCALAR 0 1 1 0\" \"\"\n2=5 1 0 \"DOUBLE SCALAR 0 1 1 0\" \"\"\n"
        "[Data Instances in A (1) - b (6)]\n1=6 0 0 \"DOUBLE SCALAR 0 1 1 0\" \"\"\n2=6 1 0 \"DOUBLE SCALAR 0 1 1 0\" \"\"\n"
        "[Data Instances in A (1) - c (7)]\n1=7 0 0 \"DOUBLE SCALAR 0 1 1 0\" \"\"\n"
        "[Data Links]\n1=5 1 6 0 -1 100 \"\"\n2=6 1 5 0 -1 100 \"\"\n3=5 1 7 0 -1 100 \"\"\n"
        "[Save Values]\n1=1 -1 0 5 2 Datainst\n2=2 -1 0 99 2 Datainst\n3=3 44 0 -1 2 Datatemp\n4=4 1 1 -1 2 Datatemp\n";
    EXPECT_TRUE(ImportText(text));
    // The a-to-c link and two of the save values are skipped with one warning each, and the import
    // still succeeds.
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Invalid link found between a and c at line 3 - ignoring this link.",
                              "The data to save in \"Save Values\" at line 2 does not exist - ignoring this entry.",
                              "The data to save in \"Save Values\" at line 3 does not exist - ignoring this entry.",
                          }));
    // Three links less the one skipped, and four save values less the two skipped.
    EXPECT_EQ(Data().DataLinks.Count(), 2);
    EXPECT_EQ(Data().SaveValues.Count(), 2);
}

TEST_F(DomainTest, ObjectsGetTheirDataFromTheFileNotFromHugeTemplateDefaults) {
    // 1.6 GB per object if the defaults were made before the data is read.
    EXPECT_TRUE(ImportText("[Classes]\n1=1 \"A\" \"\" \"\"\n"
                           "[Data Templates in A (1)]\n1=1 1 \"big\" 2 0 40000 40000 2 \"big\" \"\" 0\n"
                           "[Objects in A (1)]\n2=5 1 \"a\" \"\" -1 0 -1\n3=6 1 \"b\" \"\" -1 0 -1\n"
                           "[Data Instances in A (1) - a (5)]\n1=5 0 0 \"BYTE SCALAR 0 1 1 5\" \"\"\n"));
    const TOMEDataTemp* big = ClassNamed("A")->DataTemplates.ItemAt(0);
    // The template keeps its 40000 by 40000 default; only the values made for the objects stay
    // small.
    EXPECT_EQ(big->DefaultWidth, 40000);
    EXPECT_EQ(big->DefaultHeight, 40000);
    EXPECT_EQ(big->DefaultValueType, VF_MATRIX);
    // The loop covers b, which has no data record in the file yet still gets an instance with one
    // element.
    for (const TOMEDObject* object : manager.GetDObjectsOfClass(big->Class)) {
        EXPECT_EQ(object->DataInstances.ItemAt(0)->Value->ElementCount(), 1);
    }
}

TEST_F(DomainTest, ReadsOlderFilesInWindows1252WithLineFeeds) {
    // The single byte in the class name is read as Windows-1252 and stored as the two-byte UTF-8
    // sequence checked below. The lines end in LF alone.
    EXPECT_TRUE(ImportText("[Classes]\n1=1 \"Caf\xE9\" \"\" \"\"\n[RunCode]\nLast run code=x\n"));
    EXPECT_NE(ClassNamed("Caf\xC3\xA9"), nullptr);
    // The file gives an empty icon, so the class gets the default resource icon.
    EXPECT_EQ(ClassNamed("Caf\xC3\xA9")->Icon, "BM-DEFAULTICON");
    // A last run code that is not a number is stored as -1.
    EXPECT_EQ(manager.ReadSettingInteger("Run", "LastID", 0), -1);
}

TEST_F(DomainTest, ExportsOnlyTheChosenClasses) {
    BuildProject();
    const std::vector<TOMEClass*> chosen{ClassNamed("Gauge")};
    // Only the Gauge class goes into the file.
    ASSERT_TRUE(ExportDomain(manager, domainmode::Classes, &chosen, Path("gauge.cls")));
    const std::string text = ReadFile(folder / "gauge.cls");
    EXPECT_NE(text.find("\"Gauge\""), std::string::npos);
    EXPECT_EQ(text.find("\"River\""), std::string::npos);

    // A file that cannot be created is reported.
    host.Clear();
    // The folder does not exist, so the file cannot be created, and a single message reports it.
    EXPECT_FALSE(ExportDomain(manager, domainmode::Domain, nullptr, Path("no/such/folder.dom")));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Could not export to ", 0), 0u);
}

}  // namespace
}  // namespace dorirav
