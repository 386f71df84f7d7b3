// Speed buttons in groups: which buttons are down after each click or setting, and that a
// person's click still raises the click event.
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/forms.h"
#include "platform/ui/presenter.h"
#include "platform/ui/resource.h"
#include "platform/ui/stdctrls.h"

using namespace vel;

namespace {

class TfrmSpeedProbe : public TForm {
    VEL_CLASS(TfrmSpeedProbe, TForm)
public:
    using TForm::TForm;
};

VEL_DEFINE_FORM(TfrmSpeedProbe, (void)b)

// Group 1 on panel A (Left down), group 2 alone and allowed all up, a plain button, and
// another group 1 on panel B, which is a group of its own.
FormResource kSpeedProbe("TfrmSpeedProbe", R"(
object frmSpeedProbe: TfrmSpeedProbe
  object pnlA: TPanel
    object sbLeft: TSpeedButton
      GroupIndex = 1
      Down = True
    end
    object sbCentre: TSpeedButton
      GroupIndex = 1
    end
    object sbToggle: TSpeedButton
      AllowAllUp = True
      GroupIndex = 2
    end
    object sbPlain: TSpeedButton
    end
  end
  object pnlB: TPanel
    object sbFar: TSpeedButton
      GroupIndex = 1
      Down = True
    end
  end
end
)");

struct SpeedButtonTest : ::testing::Test {
    void SetUp() override {
        SetPresenter(&presenter);
        form = CreateForm<TfrmSpeedProbe>(nullptr);
        for (const char* name : {"sbLeft", "sbCentre", "sbToggle", "sbPlain", "sbFar"}) {
            auto* b = static_cast<TSpeedButton*>(form->FindComponent(name));
            b->OnClick = TNotifyEvent("log", this, [this](TComponent* s) { clicks += s->Name() + ";"; });
            buttons.push_back(b);
        }
        form->Show();
    }
    void TearDown() override {
        FreeComponent(form);
        Application().ProcessMessages();
        SetPresenter(nullptr);
    }
    TSpeedButton* Button(const std::string& name) { return static_cast<TSpeedButton*>(form->FindComponent(name)); }
    // "1" for each button down, in the order Left, Centre, Toggle, Plain, Far.
    std::string Downs() const {
        std::string s;
        for (TSpeedButton* b : buttons) s += b->Down() ? '1' : '0';
        return s;
    }
    void PersonClicks(const std::string& name) {
        Application().PostClick(*Button(name));
        Application().ProcessMessages();
    }

    ScriptedPresenter presenter;
    TForm* form = nullptr;
    std::vector<TSpeedButton*> buttons;
    std::string clicks;
};

}  // namespace

TEST_F(SpeedButtonTest, ClicksFollowTheGroupRules) {
    struct Step {
        const char* click;
        const char* downs;
    } steps[] = {
        {"sbCentre", "01001"},  // goes down, Left comes up; the group on the other panel is not touched
        {"sbCentre", "01001"},  // a group that keeps one down: clicking the down button changes nothing
        {"sbToggle", "01101"},  // its own group
        {"sbToggle", "01001"},  // all up is allowed there: it comes up again
        {"sbPlain", "01001"},   // no group: never stays down
        {"sbLeft", "10001"},
        {"sbFar", "10001"},     // alone in its group without all up: stays down
    };
    std::string expectedClicks;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        PersonClicks(s.click);
        EXPECT_EQ(Downs(), s.downs);
        expectedClicks += std::string(s.click) + ";";
    }
    EXPECT_EQ(clicks, expectedClicks);  // every click raised the event once
}

TEST_F(SpeedButtonTest, SettingDownKeepsTheGroupRules) {
    Button("sbPlain")->SetDown(true);  // no group: refused
    EXPECT_EQ(Downs(), "10001");
    Button("sbLeft")->SetDown(false);  // the group must keep one down
    EXPECT_EQ(Downs(), "10001");
    Button("sbCentre")->SetDown(true);
    EXPECT_EQ(Downs(), "01001");

    // Allowing all up on one button allows it for its whole group (on its panel).
    Button("sbLeft")->SetAllowAllUp(true);
    EXPECT_TRUE(Button("sbCentre")->AllowAllUp());
    EXPECT_FALSE(Button("sbFar")->AllowAllUp());
    PersonClicks("sbCentre");
    EXPECT_EQ(Downs(), "00001");

    // Through the published properties, as a form file or a script sets them.
    SetPropValue(*Button("sbToggle"), "Down", Variant(true));
    EXPECT_TRUE(Button("sbToggle")->Down());
    EXPECT_TRUE(clicks.find("sbToggle") == std::string::npos);  // setting Down is no click
}

TEST_F(SpeedButtonTest, ADisabledButtonNeitherTogglesNorClicks) {
    Button("sbToggle")->SetEnabled(false);
    PersonClicks("sbToggle");
    EXPECT_EQ(Downs(), "10001");
    EXPECT_EQ(clicks, "");
}
