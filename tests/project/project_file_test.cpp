/*
 * Saves and reopens projects through the manager and checks that the data stream comes back byte
 * for byte. It also checks ids, references, passwords, backups, settings and damaged input.
 * BuildRichProject fills a new project with each kind of item the stream carries. Since
 * WriteDataStream serializes the loaded state, comparing it before saving and after opening covers
 * every list at once. OpenProject also accepts a bare stream written straight to disk, which lets
 * tests build old or broken files by hand.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "model/tagged_stream.h"
#include "model/temporal.h"
#include "project_fixture.h"

namespace dorirav {
namespace {

class ProjectFileTest : public testing::ProjectFixture {
protected:
    // A project holding every kind of item.
    void BuildRichProject(const std::string& path) {
        // NewProject gives the project its path, so SaveProject can later write there without
        // arguments.
        ASSERT_EQ(manager.NewProject(path), 0);
        TOMEClass* bucket = AddClass("Bucket");
        bucket->SetDescription("Holds rain; drains a fraction daily");
        // Icon bytes above 0x7f and a NUL check that binary data is not treated as text.
        bucket->SetIcon(std::string("BM\x80\xff\x00\x01", 6));
        AddTemplate(bucket, "Rain", datatype::Input)->SetDisplayName("Rainfall");
        TOMEDataTemp* flow = AddTemplate(bucket, "Flow", datatype::Output);
        flow->SetUnits(2);
        TOMEModel* model = AddModel(bucket, "Drain");
        // The formula holds CRLF line ends and a non-ASCII character, both of which must survive
        // unchanged.
        model->SetFormula("function Main()\r\n{\r\n  Flow = Rain * 0.5; // café\r\n  return 0;\r\n}\r\n");
        model->SetOptimisation(false);
        // A symbol built by hand and bound to the Flow template, so the symbol list and its
        // template reference are written.
        auto* symbol = new TOMESymbol();
        symbol->SetModel(model);
        symbol->SetClass(bucket);
        symbol->SetName("Flow");
        symbol->SetDataTemplate(flow);
        manager.AddSymbol(symbol);

        TOMEDObject* a = AddObject(bucket, "A");
        a->SetModel(model);
        TOMEDObject* b = AddObject(bucket, "B");
        // Late belongs to the delay class the manager supplies, not to Bucket.
        TOMEDObject* late = AddObject(manager.GetDelayClass(), "Late");
        // Link returns 0 when the link is made; the 40 percent on the first link is read back
        // after reopening.
        ASSERT_EQ(Link(a, "Flow", b, "Rain", 40), 0);
        ASSERT_EQ(Link(b, "Flow", late, "Input"), 0);
        // Fills the run-exclusion list and the run message log.
        manager.GetObjectsNotToRun().Exclude(b);
        manager.GetFileAccess().RunMessages.Add("Too wet", 7);

        TOMEValue* rain = DataOf(a, "Rain")->Value;
        // A single-precision, 3 by 1 temporal value with a start date and step length; element
        // (3,1) holds 3 × 1.5 = 4.5, which is checked after reopening.
        rain->SetPrecision(VP_SINGLE, true);
        rain->Resize(3, 1);
        rain->MakeTemporal();
        rain->Temporal()->SetStartDate(36526);
        rain->Temporal()->SetStepLength(1);
        for (int x = 1; x <= 3; ++x) rain->SetElement(x, 1, x * 1.5);

        // A save value on Flow for each time step.
        auto* save = new TOMESaveValue();
        save->SetDataTemp(flow);
        save->SetSaveWhen(savewhen::EachTimeStep);
        manager.AddSaveValue(save);

        // A run with one saved result that points at A's Flow data and at the run, and whose
        // double value has element (2,2) set to 42.25.
        auto* run = new TOMEParseLib();
        run->SetName("First run");
        run->SetDate("1/2/2026");
        run->SetTime("10:11:12");
        manager.AddParseLib(run);
        auto* saved = new TOMEParseRes();
        saved->SetParentData(DataOf(a, "Flow"));
        saved->SetRun(run);
        saved->SetRunStep(2);
        manager.AddParseRes(saved);
        auto* savedValue = new TOMEValue(2, VP_DOUBLE, VF_MATRIX, 2);
        savedValue->SetElement(2, 2, 42.25);
        savedValue->SetParent(saved);
        manager.AddValue(savedValue);

        // A project setting, carried in the settings text at the end of the stream.
        manager.WriteSettingInteger("Run", "LastID", 3);
    }

    // Reads a whole file as bytes; a file that cannot be opened yields an empty string.
    static std::string ReadFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
};

TEST_F(ProjectFileTest, SavedProjectLoadsBackIdentical) {
    const std::string path = PathOf("rich.zud");
    BuildRichProject(path);
    // Taken before saving; after closing and opening, the reloaded project must serialize to these
    // same bytes.
    const std::string before = manager.GetFileAccess().WriteDataStream();
    ASSERT_EQ(manager.SaveProject(), 0);
    EXPECT_FALSE(manager.IsModified());
    manager.CloseProject();
    EXPECT_FALSE(manager.IsProjectOpen());

    ASSERT_EQ(manager.OpenProject(path), 0) << manager.GetLastErrorText();
    EXPECT_EQ(manager.GetFileAccess().WriteDataStream(), before);

    // A few references made it through the indexes.
    TOMEClass* bucket = manager.GetClassByID(1);
    ASSERT_NE(bucket, nullptr);
    TOMEDObject* a = manager.GetDObjectByID(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Model, bucket->Models.ItemAt(0));
    // Objects added without a parent hang under the global object, and that link survives the
    // file.
    EXPECT_EQ(a->Parent, manager.GetGlobalObject());
    EXPECT_EQ(DataOf(a, "Rain")->Value->GetElement(3, 1), 4.5);
    EXPECT_EQ(a->OutgoingLinks.ItemAt(0)->Percentage, 40);
    EXPECT_TRUE(manager.GetObjectsNotToRun().IsExcluded(manager.GetDObjectByID(2)));
    EXPECT_EQ(manager.ReadSettingInteger("Run", "LastID", -1), 3);
    EXPECT_FALSE(manager.IsModified());
}

TEST_F(ProjectFileTest, TheMemberStartsWithMagicAndVersion) {
    const std::string path = PathOf("plain.zud");
    ASSERT_EQ(manager.NewProject(path), 0);
    ASSERT_EQ(manager.SaveProject(), 0);
    std::string password;
    // An empty password and no prompt are enough for a project saved without a password;
    // fromArchive says the file was an archive whose member held the stream, not a bare stream.
    const ArchiveReadResult archive = ReadProjectStream(path, password, nullptr);
    ASSERT_TRUE(archive.fromArchive);
    // The first 12 bytes are fixed: eight characters and a four-byte word.
    EXPECT_EQ(archive.stream.substr(0, 12), std::string("KARUV1.1\x05\0\0\0", 12));
}

TEST_F(ProjectFileTest, RawVersionZeroStreamLoads) {
    // The oldest files were a bare stream without a version word; their data
    // templates carry no display name and a reserved trailing integer.
    std::string stream = "KARUV1.0";
    // The writer appends to stream, so the tagged items follow the eight-character prefix
    // directly, with no version word.
    TTaggedWriter writer(stream);
    auto emptyList = [&] {
        writer.WriteListBegin();
        writer.WriteInteger(0);
        writer.WriteListEnd();
    };
    // One class: the count, its name, an empty description, false, ClassID 4, an empty model list,
    // then a list holding one 0.
    writer.WriteListBegin();  // classes
    writer.WriteInteger(1);
    writer.WriteString("Old");
    writer.WriteString("");
    writer.WriteBoolean(false);
    writer.WriteInteger(4);
    emptyList();  // models
    writer.WriteListBegin();
    writer.WriteInteger(1);
    writer.WriteInteger(0);
    writer.WriteListEnd();
    writer.WriteListEnd();
    writer.WriteListBegin();  // data templates
    // One template named Level, with several integers, an empty string and the reserved 99 that a
    // version 0 reader must skip.
    writer.WriteInteger(1);
    writer.WriteInteger(0);
    writer.WriteString("Level");
    writer.WriteInteger(2);
    writer.WriteInteger(0);
    writer.WriteInteger(1);
    writer.WriteInteger(1);
    writer.WriteInteger(1);
    writer.WriteString("");
    writer.WriteInteger(99);
    writer.WriteListEnd();
    // Ten more empty lists bring the count of lists to twelve.
    for (int list = 2; list < 12; ++list) emptyList();
    emptyList();  // objects not to run; version 0 has no run messages
    // Three integers follow the lists, before the settings block.
    writer.WriteInteger(4);
    writer.WriteInteger(-1);
    writer.WriteInteger(0);
    const std::string settings = "[VOZE]\r\nVersion=1.0\r\n";
    const auto length = static_cast<std::uint32_t>(settings.size());
    // The settings text is preceded by its length as four bytes, lowest first: 21 characters give
    // 21, 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) stream.push_back(static_cast<char>((length >> shift) & 0xFF));
    stream += settings;
    const std::string path = PathOf("raw.zud");
    std::ofstream(path, std::ios::binary) << stream;

    ASSERT_EQ(manager.OpenProject(path), 0) << manager.GetLastErrorText();
    const TOMEFileAccessClass& data = manager.GetFileAccess();
    ASSERT_EQ(data.DataTemps.Count(), 1);
    // With no display name stored, the template's name stands in for it.
    EXPECT_EQ(data.DataTemps.ItemAt(0)->DisplayName, "Level");
    // The template's class reference resolves to the loaded class, and that class keeps its stored
    // id 4.
    EXPECT_EQ(data.DataTemps.ItemAt(0)->Class, data.Classes.ItemAt(0));
    EXPECT_EQ(data.Classes.ItemAt(0)->ClassID, 4);
}

TEST_F(ProjectFileTest, PasswordIsAskedAndChecked) {
    const std::string path = PathOf("secret.zud");
    ASSERT_EQ(manager.NewProject(path), 0);
    manager.SetProjectPassword("open sesame");
    ASSERT_EQ(manager.SaveProject(), 0);
    manager.CloseProject();

    // A nullopt answer cancels the password prompt; the open returns 1 and leaves no project open.
    host.QueueText(std::nullopt);
    EXPECT_EQ(manager.OpenProject(path), 1) << "cancelled";
    EXPECT_FALSE(manager.IsProjectOpen());

    host.QueueText(std::string("wrong"));
    EXPECT_EQ(manager.OpenProject(path), 1);
    EXPECT_FALSE(manager.IsProjectOpen());

    host.QueueText(std::string("open sesame"));
    ASSERT_EQ(manager.OpenProject(path), 0);
    EXPECT_EQ(manager.Password, "open sesame") << "kept for the next save";
    // All three queued answers were used, so each of the three opens asked once.
    EXPECT_FALSE(host.HasUnusedAnswers());
}

TEST_F(ProjectFileTest, SavingKeepsABackupAndTheCounters) {
    const std::string path = PathOf("kept.zud");
    ASSERT_EQ(manager.NewProject(path), 0);
    TOMEClass* bucket = AddClass("Bucket");
    AddObject(bucket, "A");
    AddObject(bucket, "B");
    ASSERT_EQ(manager.SaveProject(), 0);
    // Deleting object 2 between saves makes the second save differ from the first.
    delete manager.GetDObjectByID(2);
    ASSERT_EQ(manager.SaveProject(), 0);
    // The backup sits beside the project with the BAK extension and holds the previous save.
    const std::string backup = PathOf("kept.BAK");
    EXPECT_NE(ReadFile(backup), ReadFile(path));
    manager.CloseProject();

    ASSERT_EQ(manager.OpenProject(path), 0);
    // The id counters are stored, so after reopening the next object gets 3 even though 2 is free.
    EXPECT_EQ(AddObject(manager.GetClassByID(1), "C")->ObjectID, 3) << "ids are never handed out twice";
    EXPECT_EQ(AddClass("Other")->ClassID, 2);

    // Opening the backup gives back the first save, where object 2 still exists.
    ASSERT_EQ(manager.OpenProject(backup), 0) << "the backup is a project of its own";
    EXPECT_NE(manager.GetDObjectByID(2), nullptr);
}

TEST_F(ProjectFileTest, LargeSettingsFileTravelsWhole) {
    const std::string path = PathOf("settings.zud");
    ASSERT_EQ(manager.NewProject(path), 0);
    // A hundred entries of 20 letters each push the settings text past 1000 bytes, so a length or
    // buffer limit on it would show.
    for (int i = 0; i < 100; ++i)
        manager.WriteSettingString("Colour Schemes", "Scheme " + std::to_string(i), std::string(20, 'a' + i % 26));
    const std::string settings = manager.GetSettings().FileText();
    ASSERT_GT(settings.size(), 1000u);
    ASSERT_EQ(manager.SaveProject(), 0);
    manager.CloseProject();
    ASSERT_EQ(manager.OpenProject(path), 0);
    EXPECT_EQ(manager.GetSettings().FileText(), settings);
}

TEST_F(ProjectFileTest, DamagedFilesFailAndLeaveTheProjectClosed) {
    const std::string good = PathOf("good.zud");
    BuildRichProject(good);
    ASSERT_EQ(manager.SaveProject(), 0);
    const std::string stream = manager.GetFileAccess().WriteDataStream();
    manager.CloseProject();

    const std::string broken = PathOf("broken.zud");
    // Cut the stream at a spread of places, and flip bytes in it.
    for (std::size_t cut = 0; cut < stream.size(); cut += 1 + stream.size() / 97) {
        std::ofstream(broken, std::ios::binary | std::ios::trunc) << stream.substr(0, cut);
        EXPECT_EQ(manager.OpenProject(broken), 1) << "cut at " << cut;
        EXPECT_FALSE(manager.IsProjectOpen());
        // A failed open must leave no partly read classes behind.
        EXPECT_EQ(manager.GetFileAccess().Classes.Count(), 0);
    }
    // Flipping starts at byte 12, past the fixed prefix; xor with 0x5A changes four bits of the
    // byte.
    for (std::size_t at = 12; at < stream.size(); at += 1 + stream.size() / 61) {
        std::string damaged = stream;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        std::ofstream(broken, std::ios::binary | std::ios::trunc) << damaged;
        // Either it loads or it fails cleanly; a loaded project must save.
        if (manager.OpenProject(broken) == 0) {
            // Whatever was read from the damaged file must still serialize.
            EXPECT_NO_THROW(manager.GetFileAccess().WriteDataStream());
            manager.CloseProject();
        }
        EXPECT_FALSE(manager.IsProjectOpen());
    }
}

}  // namespace
}  // namespace dorirav
