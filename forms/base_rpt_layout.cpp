// The report form's system page: print date and date type on the first line, generation
// time and output options side by side, the notice beneath the options, then the footer
// and sign-off blocks.
#include "forms/base_rpt.h"
#include "forms/layout_helpers.h"

namespace vel {

namespace {

using layout::Order;
using layout::Place;

TControl* Named(TComponent& owner, const char* name) { return dynamic_cast<TControl*>(owner.FindComponent(name)); }

// A block's lookup button stands beside its code edit, as a lookup button bound to the edit
// would place itself.
void BesideCode(TControl* button, TEdit* code) {
    if (!button || !code) return;
    if (auto* f2 = dynamic_cast<TF2Button*>(button); f2 && f2->F2Control() == code && f2->AutoAlign()) {
        f2->AlignToControl();
        return;
    }
    int side = code->Height();
    button->SetBounds(code->Left() + code->Width() + 2, code->Top(), side, side);
}

}  // namespace

void TfrmBaseRpt::ArrangeLayout() {
    TfrmBaseOpt::ArrangeLayout();
    if (Width() < 585) SetWidth(585);
    if (Height() < 460) SetHeight(460);

    Place(lblToday, 8, 9);
    if (edPrintDate) {
        edPrintDate->SetBounds(70, 5, 75, edPrintDate->Height());
        Order(edPrintDate, 0);
    }
    if (btnPrintDate) btnPrintDate->AlignToControl();
    Place(lblDateType, 224, 9);
    Place(cboDateType, 280, 5);
    Order(cboDateType, 1);

    if (grpGenTime) {
        grpGenTime->SetBounds(grpGenTime->Left(), 31, 225, grpGenTime->Height());
        Order(grpGenTime, 2);
    }
    if (grpGenType) {
        grpGenType->SetBounds(242, 31, 146, 62);
        Order(grpGenType, 3);
    }
    Place(chkView, 8, 13);
    Place(chkHTML, 8, 28);
    Place(chkDirectPrint, 8, 43);
    Place(chkNotify, 241, 120);
    Order(chkNotify, 4);
    Place(btnNotify, 350, 116);

    if (grpNote) {
        grpNote->SetBounds(8, 152, 420, 99);
        Order(grpNote, 5);
    }
    Place(Named(*this, "lblNoteID"), 22, 16);
    Place(Named(*this, "lblNote1"), 10, 39);
    Place(Named(*this, "lblNote2"), 10, 59);
    Place(Named(*this, "lblNote3"), 10, 79);
    if (edNoteID) edNoteID->SetBounds(53, 12, 65, edNoteID->Height());
    BesideCode(btnNote, edNoteID);
    TEdit* noteLines[] = {edNote1, edNote2, edNote3};
    for (int i = 0; i < 3; ++i)
        if (noteLines[i]) noteLines[i]->SetBounds(53, 34 + 20 * i, 365, noteLines[i]->Height());
    if (chkNoteEPPrint) chkNoteEPPrint->SetBounds(148, 15, 261, chkNoteEPPrint->Height());

    if (grpSignIn) {
        grpSignIn->SetBounds(8, 256, 420, 99);
        Order(grpSignIn, 6);
    }
    Place(Named(*this, "lblSignInID"), 22, 16);
    Place(Named(*this, "lblSignIn1"), 9, 38);
    Place(Named(*this, "lblSignIn2"), 9, 58);
    Place(Named(*this, "lblSignIn3"), 9, 78);
    if (edSignInID) edSignInID->SetBounds(53, 12, 65, edSignInID->Height());
    BesideCode(btnSignIn, edSignInID);
    TEdit* signLines[] = {edSignIn1, edSignIn2, edSignIn3};
    for (int i = 0; i < 3; ++i)
        if (signLines[i]) signLines[i]->SetBounds(53, 34 + 20 * i, 365, signLines[i]->Height());
    Place(chkSignInEPPrint, 148, 16);
}

}  // namespace vel
