// A form resource split over files: the parts of a class are read after its resource, in
// the order of their keys, and their components bind like the resource's own.
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/presenter.h"
#include "platform/ui/resource.h"
#include "platform/ui/stdctrls.h"

using namespace vel;

namespace {

class TfrmPartProbe : public TForm {
    VEL_CLASS(TfrmPartProbe, TForm)
public:
    using TForm::TForm;
    TEdit* edA = nullptr;
    TEdit* edX = nullptr;
};

VEL_DEFINE_FORM(TfrmPartProbe, b.Field("edA", &TfrmPartProbe::edA); b.Field("edX", &TfrmPartProbe::edX))

// Registered out of key order on purpose.
FormResourcePart kPartB("TfrmPartProbe", "b", R"(
inherited frmPartProbe: TfrmPartProbe
  inherited edA: TEdit
    MaxLength = 9
  end
end
)");

FormResource kPartProbe("TfrmPartProbe", R"(
object frmPartProbe: TfrmPartProbe
  object edA: TEdit
    MaxLength = 4
  end
end
)");

FormResourcePart kPartA("TfrmPartProbe", "a", R"(
inherited frmPartProbe: TfrmPartProbe
  inherited edA: TEdit
    MaxLength = 7
  end
  object edX: TEdit
    Text = 'x'
  end
end
)");

}  // namespace

TEST(ResourceParts, PartsFollowTheResourceInKeyOrderAndBind) {
    ScriptedPresenter presenter;
    SetPresenter(&presenter);
    auto* f = CreateForm<TfrmPartProbe>(nullptr);
    ASSERT_NE(f->edA, nullptr);
    EXPECT_EQ(f->edA->MaxLength(), 9);
    ASSERT_NE(f->edX, nullptr);
    EXPECT_EQ(f->edX->Caption(), "x");
    FreeComponent(f);
    Application().ProcessMessages();
    SetPresenter(nullptr);
}
