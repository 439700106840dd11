// The preferences dialog over the project settings.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/frame/preferences_dialog.h"

namespace dorirav::testing {

namespace {

// Settings of a new project: every key absent.
struct NewSettings {
    // TSettings receives a lambda that captures this and counts each modification. The fixture
    // must therefore stay at the address where it was constructed. OpenNewFile runs in the
    // constructor, and each test calls Load itself.
    NewSettings() : settings([this] { ++modifications; }) { settings.OpenNewFile(); }
    TSettings settings;
    int modifications = 0;
};

// qFatal aborts the run when a control is missing, so a renamed control fails loudly instead of
// causing a null dereference.
template <class Control>
Control* Find(const QWidget& dialog, const char* name) {
    auto* control = dialog.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control %s", name);
    return control;
}

// Works for check boxes and radio buttons alike, since both derive from QAbstractButton.
bool Checked(const QWidget& dialog, const char* name) { return Find<QAbstractButton>(dialog, name)->isChecked(); }

// Packs the colour with red in bits 0–7, green in 8–15 and blue in 16–23, and drops alpha;
// QColor(1, 2, 3) gives 1 + 512 + 196608 = 197121, the value that changedControlsReachTheSettings
// expects.
int StoredColour(const QColor& colour) { return colour.red() | (colour.green() << 8) | (colour.blue() << 16); }

}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

private slots:
    void projectWithoutKeysShowsTheDefaults() {
        NewSettings fixture;
        fixture.settings.Load();
        TfrmPreferencesDlg dialog;
        dialog.ShowSettings(fixture.settings);

        struct Control {
            const char* name;
            bool checked;
        };
        const Control controls[] = {
            {"chkAutoAdvance", true}, {"rbLeftRight", true}, {"chkShowIDs", false},
            {"chkShowRunInStatusBar", true}, {"chkShowRunTimes", false}, {"chkDebugInfo", false},
            {"chkTag0", true}, {"chkTag1", true}, {"chkTag2", true}, {"rbModelNames1", true},
            // Four error rows halt, system information displays, user messages pop up.
            {"rbLevel0_2", true}, {"rbLevel1_2", true}, {"rbLevel2_2", true}, {"rbLevel3_2", true},
            {"rbLevel4_1", true}, {"rbLevel5_3", true},
        };
        // QVERIFY2 takes the control name as its message, so a failure names the control whose
        // state is wrong.
        for (const Control& control : controls) QVERIFY2(Checked(dialog, control.name) == control.checked, control.name);
        QCOMPARE(Find<QSpinBox>(dialog, "spinMaxMessages")->value(), 200);
        QCOMPARE(Find<QComboBox>(dialog, "cmbExecutor")->currentIndex(), 1);
        // In row 4 the third button exists but is disabled, and the fourth button does not exist
        // at all.
        QVERIFY(!Find<QRadioButton>(dialog, "rbLevel4_2")->isEnabled());
        QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("rbLevel4_3")) == nullptr);

        const auto* colours = Find<QListWidget>(dialog, "lstColours");
        // The expected values are compared in packed form, taken from each item's Qt::UserRole
        // colour and not from what the list displays.
        const int expected[] = {16744576, 16711680, 255, 16711935, 8388736, 0, 0, 0};
        QCOMPARE(colours->count(), 8);
        for (int index = 0; index < colours->count(); ++index)
            QCOMPARE(StoredColour(colours->item(index)->data(Qt::UserRole).value<QColor>()), expected[index]);
    }

    void okWithoutChangesWritesEveryKey() {
        NewSettings fixture;
        fixture.settings.Load();
        TfrmPreferencesDlg dialog;
        dialog.ShowSettings(fixture.settings);
        QVERIFY(dialog.StoreSettings(fixture.settings));

        // A positive count shows the store went through the settings' modification callback; the
        // key checks are substring searches over the whole file text, so both "Child tags" lines
        // are found.
        QVERIFY(fixture.modifications > 0);
        const std::string text = fixture.settings.FileText();
        for (const char* key : {"AutoAdvance=1", "Matrix errors=2", "System info=1", "User messages=3",
                                "Max messages in log=200", "Debug info=0", "Global data=16744576",
                                "Child tags=0", "Child tags=1", "Show models=1"})
            QVERIFY2(text.find(key) != std::string::npos, key);
    }

    // The settings are read back from the written file text into a fresh TSettings, so values must
    // survive the text round trip and not just sit in memory. The radio suffix matches the stored
    // level: rbLevel0_0 gives MatrixErrors 0 and rbLevel5_2 gives UserMessages 2.
    void changedControlsReachTheSettings() {
        NewSettings fixture;
        fixture.settings.Load();
        TfrmPreferencesDlg dialog;
        dialog.ShowSettings(fixture.settings);
        Find<QCheckBox>(dialog, "chkDebugInfo")->setChecked(true);
        Find<QRadioButton>(dialog, "rbLevel0_0")->setChecked(true);
        Find<QRadioButton>(dialog, "rbLevel5_2")->setChecked(true);
        Find<QCheckBox>(dialog, "chkTag1")->setChecked(false);
        Find<QRadioButton>(dialog, "rbModelNames2")->setChecked(true);
        Find<QSpinBox>(dialog, "spinMaxMessages")->setValue(1000);
        Find<QComboBox>(dialog, "cmbExecutor")->setCurrentIndex(0);
        auto* colours = Find<QListWidget>(dialog, "lstColours");
        // The colour is set directly on the item's Qt::UserRole data, which is the data
        // StoreSettings reads, so no colour picker is needed.
        colours->item(2)->setData(Qt::UserRole, QColor(1, 2, 3));
        QVERIFY(dialog.StoreSettings(fixture.settings));

        TSettings reread;
        reread.OpenFile(fixture.settings.FileText());
        reread.Load();
        QVERIFY(reread.DebugInfo);
        QCOMPARE(reread.MatrixErrors, std::uint8_t{0});
        QCOMPARE(reread.UserMessages, std::uint8_t{2});
        QCOMPARE(reread.MaxMessagesInLog, 1000);
        QCOMPARE(reread.Read(setting::DrawParentTags), 0);
        QCOMPARE(reread.Read(setting::ShowModels), 2);
        QCOMPARE(reread.Read(setting::Executor), 0);
        QCOMPARE(reread.Read(setting::OutputDataColour), 1 | (2 << 8) | (3 << 16));
    }

    void levelsWithoutAButtonReadBack() {
        // A stored pop-up level on a row without the button shows as a
        // warning; an unknown level selects nothing, and OK then stores the
        // row's fallback.
        NewSettings fixture;
        fixture.settings.Load();
        // The fields are set after Load, so ShowSettings sees them without any file text.
        // MatrixErrors 3 shows as rbLevel0_1 and is stored back as 1. UserMessages 9 selects no
        // button in row 5 and is stored as 3.
        fixture.settings.MatrixErrors = 3;
        fixture.settings.UserMessages = 9;
        TfrmPreferencesDlg dialog;
        dialog.ShowSettings(fixture.settings);
        QVERIFY(Checked(dialog, "rbLevel0_1"));
        for (int column = 0; column < 4; ++column)
            QVERIFY(!Checked(dialog, qPrintable(QStringLiteral("rbLevel5_%1").arg(column))));

        QVERIFY(dialog.StoreSettings(fixture.settings));
        QCOMPARE(fixture.settings.MatrixErrors, std::uint8_t{1});
        QCOMPARE(fixture.settings.UserMessages, std::uint8_t{3});
    }

    void unacceptableMessageCountWritesNothing() {
        NewSettings fixture;
        fixture.settings.Load();
        TfrmPreferencesDlg dialog;
        dialog.ShowSettings(fixture.settings);
        Find<QCheckBox>(dialog, "chkDebugInfo")->setChecked(true);
        auto* spin = Find<QSpinBox>(dialog, "spinMaxMessages");
        // The spin box's internal line edit is emptied, leaving it without an acceptable value.
        spin->findChild<QLineEdit*>()->clear();
        // Validation happens before anything is written: even the checked DebugInfo is not
        // applied, and the modification count stays 0.
        QVERIFY(!dialog.StoreSettings(fixture.settings));
        QCOMPARE(fixture.modifications, 0);
        QVERIFY(!fixture.settings.DebugInfo);
    }
};

static const RegisterFrameTest<PreferencesTest> registered;

}  // namespace dorirav::testing

#include "preferences_test.moc"
