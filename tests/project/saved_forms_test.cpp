// The saved forms of the example projects and of an edited generated chain
// are byte for byte those the program wrote before its look-up indexes, and
// stay so through a save and an open.
#include "saved_forms.h"

#include <gtest/gtest.h>

#include "example_fixture.h"
#include "project_fixture.h"

namespace dorirav::testing {
namespace {

class SavedFormsTest : public ProjectFixture, public ::testing::WithParamInterface<std::string> {
protected:
    static std::filesystem::path Expected(const std::string& file) {
        return SourceFolder() / "tests" / "project" / "saved_forms" / file;
    }
    void ExpectForms(TOMEManager& project, const std::string& when) {
        const SavedForms forms = FormsOf(project);
        EXPECT_TRUE(forms.stream == ReadWholeFile(Expected(GetParam() + ".stream")))
            << GetParam() << ": the data stream differs " << when;
        EXPECT_EQ(forms.domain, ReadWholeFile(Expected(GetParam() + ".dom"))) << when;
    }
};

TEST_P(SavedFormsTest, MatchTheFormsWrittenBeforeAndSurviveSavingAndOpening) {
    const std::string path = PathOf(GetParam() + ".zud");
    ASSERT_EQ(manager.NewProject(path), 0);
    MakeCase(manager, GetParam(), SourceFolder());
    ExpectForms(manager, "after the import");
    ASSERT_EQ(manager.SaveProject(), 0);

    FakeHost otherHost;
    TOMEManager reopened(otherHost);
    ASSERT_EQ(reopened.OpenProject(path), 0);
    ExpectForms(reopened, "after saving and opening");
    reopened.CloseProject();
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedFormsTest, ::testing::ValuesIn(SavedFormCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace dorirav::testing
