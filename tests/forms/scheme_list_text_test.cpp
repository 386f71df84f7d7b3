// Opening a stored scheme whose list text ends without the closing chr(4) of its last row:
// the rows come back and the conditions after that panel open too.
#include <gtest/gtest.h>

#include "controls/select_panel.h"
#include "forms/programs/frm_qmlk07.h"
#include "module/remote_names.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "tests/support/client_install.h"
#include "tests/support/echo_host.h"

using namespace vel;

// The scheme is stored through the server call directly rather than through SaveScheme, so the
// edited values text reaches the database exactly as written here.
TEST(SchemeListText, ALastRowWithoutItsEndMarkOpensWithTheConditionsAfterIt) {
    veltest::ClientInstall install;  // local mode: the server object runs in this process
    ScriptedPresenter presenter;
    // The scripted presenter records every dialog shown, and the test later reads that record to
    // prove that opening the scheme raised none.
    SetPresenter(&presenter);
    auto open = [] {
        auto* form = CreateForm<TfrmQMLK07>(nullptr);
        form->HostApp = veltest::EchoMessageHost();
        form->ModuleFile = "/opt/vel/QMLK07C.so";
        // The first argument becomes the form's user; a name of its own keeps this scheme apart
        // from other tests' schemes in the shared in-process database.
        EXPECT_TRUE(form->InitializeForm(Variant::Of({Variant("cut-list"), Variant("DEMO"), Variant("DEMO"), Variant(0), Variant()})));
        return form;
    };
    auto panel = [](TWinControl* p) -> TSelectPanel& { return *dynamic_cast<TSelectPanel*>(p); };

    TfrmQMLK07* form = open();
    form->ed01->SetCaption("2024/03");
    panel(form->sp02).SetUserChoice(false);
    panel(form->sp02).AddRow({"A001", "Bolt"});
    panel(form->sp02).AddRow({"B001", "Nut"});
    panel(form->sp03).edBegin->SetCaption("W01");
    panel(form->sp03).edFinal->SetCaption("W02");
    form->chk04->SetChecked(false);
    // Store the scheme as another tool would: the list's last row without its chr(4).
    std::string values = form->BuildSchemeValues(form->SchemeProperties);
    // The assertion first proves the built text really contains the last row followed by its
    // chr(4) and a line end, so the test fails loudly instead of editing nothing if the format
    // changes.
    const std::string complete = "Nut\x04\r\n";
    ASSERT_NE(values.find(complete), std::string::npos) << values;
    values.replace(values.find(complete), complete.size(), "Nut\r\n");
    // The bounds 0 and 6 give seven slots, one for each index written below: name, owner, a
    // yyyymmdd text, program, property list, values and a flag.
    Variant record = Variant::Array(0, 6);
    record[0] = Variant("cut");
    record[1] = Variant(form->UserId);
    record[2] = Variant("20240301");
    record[3] = Variant(form->ProgramId);
    record[4] = Variant(form->SchemeProperties);
    record[5] = Variant(values);
    record[6] = Variant(true);
    // An empty string coming back from the insert call is taken as success.
    ASSERT_EQ(form->AppServer.Call(remote::kInsertConTable, {record}).ToString(), "");

    TfrmQMLK07* again = open();
    // A second form reads the list from the server, so it can only see what was stored there and
    // nothing held by the first form.
    ASSERT_TRUE(again->RefreshSchemeList());
    ASSERT_EQ(again->lstCondition->ItemCount(), 1);
    again->lstCondition->SetSelected(again->lstCondition->Item(0));
    presenter.shown.clear();
    again->btnOpenClick(again);
    // The streamed text is evaluated only when the expectation fails, so back() is never called on
    // an empty record.
    EXPECT_TRUE(presenter.shown.empty()) << presenter.shown.back().request.text;  // no "R;200235"
    EXPECT_EQ(again->ed01->Caption(), "2024/03");
    // Both rows come back, including the last one whose end marker was removed.
    EXPECT_EQ(panel(again->sp02).ListRowCount(), 2);
    EXPECT_TRUE(panel(again->sp02).PanelValue() == panel(form->sp02).PanelValue());
    EXPECT_EQ(panel(again->sp03).edBegin->Caption(), "W01");
    EXPECT_EQ(panel(again->sp03).edFinal->Caption(), "W02");
    // The checkbox comes after the list panel, so restoring it shows that reading went on from the
    // right line.
    EXPECT_FALSE(again->chk04->Checked());

    FreeComponent(form);
    FreeComponent(again);
    Application().ProcessMessages();
    SetPresenter(nullptr);
}
