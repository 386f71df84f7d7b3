// Condition schemes against the server object running in this process (local mode): saved,
// listed per user, opened, renamed and deleted.
#include <gtest/gtest.h>

#include "controls/select_panel.h"
#include "runtime/vantrel_ini.h"
#include "forms/programs/frm_qmlk07.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "tests/support/client_install.h"
#include "tests/support/echo_host.h"

using namespace vel;

namespace {

// Every form a test opens is tracked in forms and freed in TearDown, then pending messages are
// processed before the presenter is detached; a test that stops on a failed assertion still
// releases its forms.
struct SchemeTest : ::testing::Test {
    void SetUp() override { SetPresenter(&presenter); }
    void TearDown() override {
        for (TfrmQMLK07* f : forms) FreeComponent(f);
        Application().ProcessMessages();
        SetPresenter(nullptr);
    }
    // The in-process server keeps one database for the whole test program, so each test
    // works as a user of its own.
    TfrmQMLK07* Open(std::string user = "") {
        // With no name given, the user is the running test's name, for example "DeleteAsksFirst"
        // for the delete test below.
        if (user.empty()) user = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        auto* form = CreateForm<TfrmQMLK07>(nullptr);
        forms.push_back(form);
        form->HostApp = veltest::EchoMessageHost();
        form->ModuleFile = "/opt/vel/QMLK07C.so";
        EXPECT_TRUE(form->InitializeForm(Variant::Of({Variant(user), Variant("DEMO"), Variant("DEMO"), Variant(0), Variant()})));
        // Each form opened here already holds the server's current list, so callers can read
        // lstCondition at once.
        EXPECT_TRUE(form->RefreshSchemeList());
        return form;
    }
    static TSelectPanel& Panel(TWinControl* p) { return *dynamic_cast<TSelectPanel*>(p); }
    static std::vector<std::string> Captions(TfrmQMLK07* form) {
        std::vector<std::string> out;
        for (int i = 0; i < form->lstCondition->ItemCount(); ++i) out.push_back(form->lstCondition->Item(i)->caption);
        return out;
    }
    // An empty text stands for no dialog at all, so a missing refusal compares unequal to any
    // expected message.
    std::string LastDialog() const { return presenter.shown.empty() ? "" : presenter.shown.back().request.text; }

    veltest::ClientInstall install;
    ScriptedPresenter presenter;
    std::vector<TfrmQMLK07*> forms;
};

}  // namespace

TEST_F(SchemeTest, SavedConditionsComeBackExactlyForTheirOwnerOnly) {
    TfrmQMLK07* form = Open();
    // rfind with position 0 works as a prefix test: it returns 0 only when SchemeProperties starts
    // with these four entries, in this order, each ended by a semicolon.
    EXPECT_EQ(form->SchemeProperties.rfind("ed01.text;sp02.style;sp03.style;chk04.checked;", 0), 0u) << form->SchemeProperties;
    form->ed01->SetCaption("2024/03");
    Panel(form->sp02).SetUserChoice(false);
    Panel(form->sp02).AddRow({"A001", CN("螺丝")});
    Panel(form->sp02).AddRow({"B001", CN("螺母")});
    Panel(form->sp03).edBegin->SetCaption("W01");
    Panel(form->sp03).edFinal->SetCaption("W02");
    form->chk04->SetChecked(false);
    // The panel values taken before saving are the reference that the reopened form must match.
    const Variant items = Panel(form->sp02).PanelValue(), stores = Panel(form->sp03).PanelValue();
    ASSERT_TRUE(form->SaveScheme(form->SchemeProperties, CN("月结"), false));
    ASSERT_TRUE(form->RefreshSchemeList());
    ASSERT_EQ(Captions(form), std::vector<std::string>{CN("月结")});
    EXPECT_EQ(form->lstCondition->Item(0)->subItems[0].size(), 10u);  // yyyy/mm/dd

    // Opened under the same user, the test's name, so this form sees the scheme that was just
    // saved.
    TfrmQMLK07* again = Open();
    ASSERT_EQ(again->lstCondition->ItemCount(), 1);
    again->lstCondition->SetSelected(again->lstCondition->Item(0));
    again->btnOpenClick(again);
    EXPECT_EQ(again->ed01->Caption(), "2024/03");
    EXPECT_TRUE(Panel(again->sp02).PanelValue() == items);
    EXPECT_TRUE(Panel(again->sp03).PanelValue() == stores);
    EXPECT_FALSE(again->chk04->Checked());

    // A different user sees no schemes, even though the database is shared.
    EXPECT_EQ(Open("another user")->lstCondition->ItemCount(), 0);
}

TEST_F(SchemeTest, RenameRefusesBadNamesAndAsksTheServerOnlyForARealChange) {
    TfrmQMLK07* form = Open();
    ASSERT_TRUE(form->SaveScheme(form->SchemeProperties, "first", false));
    ASSERT_TRUE(form->SaveScheme(form->SchemeProperties, "second", false));
    ASSERT_TRUE(form->RefreshSchemeList());
    TListItem* item = form->lstCondition->FindCaption("first");
    ASSERT_NE(item, nullptr);
    // Three names must be refused: one made only of spaces, one of 21 characters, and the name of
    // the other saved scheme.
    struct Case { std::string name; const char* refusal; } cases[] = {
        {"   ", "方案名不可空白!"},
        {std::string(21, 'x'), "方案名长度不可大于20!"},
        {"second", "此方案名称已经存在！"},
    };
    for (const Case& c : cases) {
        std::string text = c.name;
        presenter.shown.clear();
        // The new caption is passed by reference, and each refusal writes the old caption back
        // into it.
        form->lstConditionEdited(form->lstCondition, item, text);
        EXPECT_EQ(text, "first") << c.name;
        EXPECT_EQ(LastDialog(), CN(c.refusal)) << c.name;
    }
    // The same caption: nothing to do, and no server is asked (there is none to ask).
    Variant server = form->AppServer;
    // With AppServer emptied there is no server left to call; getting through without a throw
    // shows that an unchanged caption returns before any call is made.
    form->AppServer = Variant();
    std::string same = "first";
    EXPECT_NO_THROW(form->lstConditionEdited(form->lstCondition, item, same));
    form->AppServer = server;

    // Exactly 20 characters, the longest name accepted, one fewer than the refused case above.
    std::string twenty = std::string(19, 'y') + "z";
    presenter.shown.clear();
    form->lstConditionEdited(form->lstCondition, item, twenty);
    // An accepted rename shows no dialog and leaves the text as typed.
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_EQ(twenty, std::string(19, 'y') + "z");
    // Refreshing from the server shows that the rename was stored, not only applied to the list
    // item.
    ASSERT_TRUE(form->RefreshSchemeList());
    EXPECT_NE(form->lstCondition->FindCaption(twenty), nullptr);
    EXPECT_EQ(form->lstCondition->FindCaption("first"), nullptr);
}

TEST_F(SchemeTest, DeleteAsksFirst) {
    TfrmQMLK07* form = Open();
    ASSERT_TRUE(form->SaveScheme(form->SchemeProperties, "gone", false));
    ASSERT_TRUE(form->RefreshSchemeList());
    form->lstCondition->SetSelected(form->lstCondition->Item(0));
    // The queued answer replies to the next confirmation; "No" leaves the scheme in the list.
    presenter.QueueAnswer(mrNo);
    form->btnDeleteClick(form);
    EXPECT_EQ(form->lstCondition->ItemCount(), 1);
    // The question ends with the name of the selected scheme.
    EXPECT_EQ(LastDialog(), CN("确实要删除此方案吗？") + "gone");
    form->lstCondition->SetSelected(form->lstCondition->Item(0));
    presenter.QueueAnswer(mrYes);
    form->btnDeleteClick(form);
    EXPECT_EQ(form->lstCondition->ItemCount(), 0);
}

TEST_F(SchemeTest, DatesFollowTheirRelativeRuleAndOpenInTheUsersStyle) {
    TfrmQMLK07* form = Open();
    // A date edit is added at run time on the option page and named in SetDateFields, so building
    // and loading a scheme treat its text as a date.
    auto* due = new TMaskEdit(form);
    due->SetName("edDue");
    due->SetParent(form->tsOption1);
    form->SetDateFields("edDue");
    due->SetCaption("2024/03/15");
    // No record: the date is not kept.
    EXPECT_EQ(form->BuildSchemeValues("edDue.text;"), "\r\n");
    // First day of the next month.
    form->RelativeDates.Add("1\x03" "edDue\x03Y\x03" "1\x03" "1\x03" "1\x03" "0\x03" "D");
    // Saved dates are written as yyyymmdd with no separators, one line for each property entry.
    EXPECT_EQ(form->BuildSchemeValues("edDue.text;"), "20240401\r\n");
    // "Y" with nothing to move keeps the date; "N" keeps it too.
    form->RelativeDates.Clear();
    form->RelativeDates.Add("1\x03" "edDue\x03Y\x03" "0\x03" "1\x03" "0\x03" "0\x03" "D");
    EXPECT_EQ(form->BuildSchemeValues("edDue.text;"), "20240315\r\n");

    // Loading writes the stored yyyymmdd in the user's style: by default as year/month/day, and as
    // month/day/year once CachedDateType is 2.
    ASSERT_TRUE(form->LoadScheme("edDue.text;", "20240401\r\n"));
    EXPECT_EQ(due->Caption(), "2024/04/01");
    form->CachedDateType = 2;
    ASSERT_TRUE(form->LoadScheme("edDue.text;", "20240401\r\n"));
    EXPECT_EQ(due->Caption(), "04/01/2024");
}

TEST_F(SchemeTest, EntriesForMissingControlsSaveEmptyLinesAndAreSkippedOnOpening) {
    TfrmQMLK07* form = Open();
    form->chk04->SetChecked(false);
    // Each entry yields one line: the missing control gives an empty line, the checkbox gives
    // "False", and the entry without a dot gives another empty line, three lines in all.
    EXPECT_EQ(form->BuildSchemeValues("gone.text;chk04.checked;nodot;"), "\r\nFalse\r\n\r\n");
    // The stale value for the missing control is skipped, and loading still succeeds.
    EXPECT_TRUE(form->LoadScheme("gone.text;chk04.checked;", "stale\r\nTrue\r\n"));
    EXPECT_TRUE(form->chk04->Checked());
    // A value that cannot be applied stops the opening with a failure; earlier values stay.
    form->chk04->SetChecked(false);
    // Entries are applied in order, so the checkbox value before the failing entry has already
    // been set when loading reports failure.
    EXPECT_FALSE(form->LoadScheme("chk04.checked;ed01.tag;", "True\r\nbroken\r\n"));
    EXPECT_TRUE(form->chk04->Checked());
}

namespace {
// Each direction prefixes its result with its own tag, so a test can read from the text which
// conversions it went through and in what order.
class MarkingTranslator : public ITextTranslator {
public:
    std::string ConvertGBToBig5(const std::string& text) override { return "B5:" + text; }
    std::string ConvertBig5ToGB(const std::string& text) override { return "GB:" + text; }
};
}  // namespace

TEST_F(SchemeTest, SchemeFieldsShowAuthoredTextInTheScreensCodePage) {
    TfrmQMLK07* form = Open();
    // A GB screen: labels and texts as authored.
    EXPECT_EQ(form->ClientDataSet1.FindFieldDef("NCONDITION")->displayLabel, CN("方案名称"));
    // A Big5 screen over a GB database.
    CodePageSettings big5;
    big5.uiCodePage = "950";
    // Conversion modes are derived for a 950 screen over 936 settings, and only the two copied
    // modes plus the code page go into the settings applied.
    ConversionModes modes = DeriveConversionModes("950", "936", "936");
    big5.screenMode = modes.screenMode;
    big5.dataMode = modes.dataMode;
    // Any exception from applying the settings is ignored; the test goes on with the translator
    // installed next.
    try {
        form->VelConverter->ApplySettings(big5);
    } catch (const std::exception&) {
    }
    form->VelConverter->SetTranslator(std::make_unique<MarkingTranslator>());
    // The field definitions are cleared, so ConvertDataSetLabels builds them again under the new
    // settings, and NCONDITION and CREATOR are found anew below.
    form->ClientDataSet1.FieldDefs.clear();
    form->ConvertDataSetLabels();
    EXPECT_EQ(form->ClientDataSet1.FindFieldDef("NCONDITION")->displayLabel, "B5:" + CN("方案名称"));
    EXPECT_EQ(form->ClientDataSet1.FindFieldDef("CREATOR")->displayLabel, "B5:CREATOR");
    EXPECT_FALSE(form->ClientDataSet1.ControlsDisabled());
    ASSERT_TRUE(form->SaveScheme(form->SchemeProperties, "shown", false));
    ASSERT_TRUE(form->RefreshSchemeList());
    // The name went to the database in its code page; the list shows it back in the screen's.
    EXPECT_NE(form->lstCondition->FindCaption("B5:GB:shown"), nullptr);
    // The key is the scheme name as stored, the user and the program.
    ASSERT_TRUE(form->ClientDataSet1.FindKey({Variant("GB:shown"), Variant(form->UserId), Variant("QMLK07")}));
    net::TField name = form->ClientDataSet1.FieldByName("NCONDITION");
    EXPECT_EQ(name.AsString(), "GB:shown");
    EXPECT_EQ(name.DisplayText(), "B5:GB:shown");
    EXPECT_EQ(name.DisplayLabel(), "B5:" + CN("方案名称"));
}
