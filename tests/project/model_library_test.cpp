/*
 * Round-trips a class with its templates and model through the model library format, checking both
 * the parsed result and the raw byte layout, then drives loading, importing and class selection.
 * BuildCatchment supplies the class. Its bytes go either to ParseModelLibrary in memory or through
 * a file to LoadModelLibrary, whose result ImportModelLibrary copies into a cleared project. Every
 * failed load must return nullptr and leave exactly one host message, which each case checks after
 * clearing the host.
 */
#include <gtest/gtest.h>

#include <string>

#include "domain_fixture.h"
#include "model/tagged_stream.h"
#include "project/model_library.h"

namespace dorirav {
namespace {

using testing::DomainFixture;
using testing::WriteFile;

class ModelLibraryTest : public DomainFixture {
protected:
    // One class with two templates and a model using three symbols, one of
    // which has no template.
    TOMEClass* BuildCatchment() {
        // The description keeps a CRLF and the icon holds a NUL and a 0xff byte, so any text
        // handling of either on the way through would change them.
        TOMEClass* catchment = AddClass("Catchment", "Where rain\r\ngoes");
        catchment->SetIcon(std::string("BM\0\xff", 4));
        // Rain becomes template 0 with default width 3 and height 2, and the import test reads
        // that height back.
        AddTemplate(catchment, "Rain", datatype::Input, VP_SINGLE, VF_MATRIX, 3, 2);
        AddTemplate(catchment, "Store", datatype::Local);
        // The formula names Rain, Store and Spill; Spill matches no template, which gives the
        // model its third, unbound symbol.
        TOMEModel* model = AddModel(catchment, "Bucket", "function Main()\r\n{\r\n  Store = Rain + Spill;\r\n  return 0;\r\n}\r\n");
        // Turned off so that a stored false can be told apart from a default.
        model->SetOptimisation(false);
        return catchment;
    }
};

TEST_F(ModelLibraryTest, WritesAndReadsOneClassWithItsItems) {
    TOMEClass* catchment = BuildCatchment();
    ASSERT_EQ(catchment->Models.ItemAt(0)->Symbols.Count(), 3);
    const std::string bytes = ModelLibraryBytes({catchment}, "Hydrology", "Ann", "Rain\nand runoff");

    const ModelLibrary library = ParseModelLibrary(bytes);
    EXPECT_EQ(library.Name, "Hydrology");
    EXPECT_EQ(library.Author, "Ann");
    EXPECT_EQ(library.Description, "Rain\nand runoff");
    ASSERT_EQ(library.Classes.size(), 1u);
    ASSERT_EQ(library.Templates.size(), 2u);
    ASSERT_EQ(library.Models.size(), 1u);
    ASSERT_EQ(library.Symbols.size(), 3u);
    EXPECT_EQ(library.Classes[0].Icon, std::string("BM\0\xff", 4));
    // Classes, models and symbols refer to each other by position in the parsed lists.
    EXPECT_EQ(library.Classes[0].Templates, (std::vector<int>{0, 1}));
    EXPECT_EQ(library.Templates[0].DefaultWidth, 3);
    EXPECT_EQ(library.Templates[0].Precision, VP_SINGLE);
    EXPECT_EQ(library.Templates[1].DataType, datatype::Local);
    EXPECT_FALSE(library.Models[0].Optimisation);
    EXPECT_EQ(library.Models[0].Symbols, (std::vector<int>{0, 1, 2}));
    for (const LibrarySymbol& symbol : library.Symbols) {
        // Spill has no template, so its template reference is -1.
        const int expected = symbol.Name == "Rain" ? 0 : symbol.Name == "Store" ? 1 : -1;
        EXPECT_EQ(symbol.Template, expected) << symbol.Name;
        EXPECT_EQ(symbol.Model, 0);
    }

    // The stored data type counts from 1: Local is 4.
    TTaggedReader reader(bytes, 5);
    // Walks the raw fields in order, so any reordering in the writer fails here; unchecked fields
    // are read only to step past them.
    EXPECT_EQ(reader.ReadString(), "VOZE Model Library");
    EXPECT_EQ(reader.ReadInteger(), 1);
    for (int text = 0; text < 3; ++text) reader.ReadString();
    EXPECT_EQ(reader.ReadInteger(), 1);  // classes
    reader.ReadString();
    reader.ReadString();
    EXPECT_TRUE(reader.ReadBoolean());
    reader.ReadBinary();
    reader.ReadInteger();
    // Two integer lists, each a count followed by that many integers.
    for (int list = 0; list < 2; ++list)
        for (int n = reader.ReadInteger(); n > 0; --n) reader.ReadInteger();
    EXPECT_EQ(reader.ReadInteger(), 2);  // templates
    for (const int storedType : {1, 4}) {
        reader.ReadInteger();
        reader.ReadString();
        reader.ReadString();
        EXPECT_EQ(reader.ReadInteger(), storedType);
        // After its stored type, each template has five integers and a string.
        for (int field = 0; field < 5; ++field) reader.ReadInteger();
        reader.ReadString();
    }
    EXPECT_EQ(reader.ReadInteger(), 1);  // models
}

TEST_F(ModelLibraryTest, RefusesFilesItCannotReadWithTheReason) {
    // Writes a header, a chosen version and the three library texts, so each case differs only in
    // what it breaks after that.
    auto start = [](const char* header, int version) {
        std::string bytes;
        TTaggedWriter writer(bytes);
        writer.WriteString(header);
        writer.WriteInteger(version);
        for (const char* text : {"name", "author", "description"}) writer.WriteString(text);
        return bytes;
    };
    std::string hugeCount = start("VOZE Model Library", 1);
    // A class count of one billion with no classes behind it; only the common message prefix is
    // checked, because the reason text is not pinned.
    TTaggedWriter(hugeCount).WriteInteger(1000000000);
    std::string badType = start("VOZE Model Library", 1);
    {
        // Zero classes, one template, then that template's integer and two strings, then data type
        // 9, which lies outside the stored range.
        TTaggedWriter writer(badType);
        writer.WriteInteger(0);
        writer.WriteInteger(1);
        writer.WriteInteger(0);
        writer.WriteString("t");
        writer.WriteString("t");
        writer.WriteInteger(9);
    }
    // An empty reason checks only the message prefix; the last case keeps just the first 25 bytes
    // of a valid header.
    const std::pair<std::string, std::string> cases[] = {
        {start("VOZE Model Library", 2),
         "Incorrect model library version - cannot read version 2 files.\rPlease upgrade DORIRavevid."},
        {start("Model Library", 1), "Incorrect model library header."},
        {hugeCount, ""},
        {badType, "Invalid data type 9."},
        {start("VOZE Model Library", 1).substr(0, 25), ""},
    };
    for (const auto& [bytes, reason] : cases) {
        WriteFile(folder / "bad.mdl", bytes);
        // Cleared for each case, so the single message counted belongs to that file.
        host.Clear();
        EXPECT_EQ(LoadModelLibrary(host, Path("bad.mdl")), nullptr) << reason;
        const std::vector<std::string> messages = host.Messages();
        ASSERT_EQ(messages.size(), 1u);
        const std::string& message = messages[0];
        EXPECT_EQ(message.rfind("Could not load model library\rError: ", 0), 0u) << message;
        if (!reason.empty()) {
            EXPECT_EQ(message, "Could not load model library\rError: " + reason);
        }
    }
    host.Clear();
    // A missing file also fails, with one message.
    EXPECT_EQ(LoadModelLibrary(host, Path("missing.mdl")), nullptr);
    EXPECT_EQ(host.Messages().size(), 1u);
}

TEST_F(ModelLibraryTest, ImportAddsNewClassesWithCompiledBoundModels) {
    TOMEClass* catchment = BuildCatchment();
    WriteModelLibrary(Path("lib.mdl"), {catchment}, "Hydrology", "", "");
    // After the clear, Other takes ClassID 1, so the imported class gets the next id, 2.
    manager.ClearProject();
    AddClass("Other");
    const auto library = LoadModelLibrary(host, Path("lib.mdl"));
    ASSERT_NE(library, nullptr);

    EXPECT_EQ(ImportModelLibrary(manager, *library), 1);
    TOMEClass* imported = Data().Classes.Last();
    EXPECT_EQ(imported->Name, "Catchment");
    EXPECT_EQ(imported->ClassID, 2);
    EXPECT_EQ(imported->Description, "Where rain\r\ngoes");
    ASSERT_EQ(imported->DataTemplates.Count(), 2);
    EXPECT_EQ(imported->DataTemplates.ItemAt(0)->DefaultHeight, 2);
    const TOMEModel* model = imported->Models.ItemAt(0);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->IsCompiled());
    EXPECT_FALSE(model->Optimisation);
    ASSERT_EQ(model->Symbols.Count(), 3);
    // Rain and Store must bind to the imported class's own templates, at positions 0 and 1, while
    // Spill stays unbound.
    for (const TOMESymbol* symbol : model->Symbols) {
        const TOMEDataTemp* expected = symbol->Name == "Spill" ? nullptr
                                       : symbol->Name == "Rain" ? imported->DataTemplates.ItemAt(0)
                                                                : imported->DataTemplates.ItemAt(1);
        EXPECT_EQ(symbol->DataTemplate, expected) << symbol->Name;
    }

    // A second import of the same library finds Catchment by name and adds nothing.
    EXPECT_EQ(ImportModelLibrary(manager, *library), 0);
    EXPECT_EQ(host.Messages().back(), "Cannot import duplicate class - Catchment");
}

TEST_F(ModelLibraryTest, ImportOfChosenClassesAddsOnlyThose) {
    BuildCatchment();
    AddClass("Empty");
    // LibraryClassChoices gives Catchment then Empty, so they are positions 0 and 1 in the
    // library.
    WriteModelLibrary(Path("lib.mdl"), LibraryClassChoices(manager), "Two", "", "");
    manager.ClearProject();
    const auto library = LoadModelLibrary(host, Path("lib.mdl"));
    ASSERT_NE(library, nullptr);

    // Positions out of range or named twice are ignored.
    EXPECT_EQ(ImportModelLibrary(manager, *library, {1, 7, -1, 1}), 1);
    // Of 1, 7, -1 and 1, only the first 1 is used, so one class, Empty, is added.
    EXPECT_EQ(Data().Classes.Last()->Name, "Empty");
    EXPECT_EQ(ImportModelLibrary(manager, *library, {0}), 1);
    EXPECT_EQ(Data().Classes.Last()->Name, "Catchment");
    EXPECT_TRUE(Data().Classes.Last()->Models.ItemAt(0)->IsCompiled());
}

TEST_F(ModelLibraryTest, OffersUserClassesWithTheirModelsAsHints) {
    TOMEClass* catchment = BuildCatchment();
    AddModel(catchment, "Second", "function Main() { return 0; }");
    TOMEClass* empty = AddClass("Empty");
    EXPECT_EQ(LibraryClassChoices(manager), (std::vector<TOMEClass*>{catchment, empty}));
    // The hint joins model names with commas after the class name, in the order the models were
    // added.
    EXPECT_EQ(LibraryClassHint(*catchment), "Catchment contains - Bucket,Second");
    EXPECT_EQ(LibraryClassHint(*empty), "Empty contains - NO MODELS");
}

}  // namespace
}  // namespace dorirav
