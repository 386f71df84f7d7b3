// Where the option form puts its controls: the OK drop-down beside OK when the form shows,
// and the generation time and the notice on the system page when that page first shows.
#include "forms/base_opt.h"
#include "forms/layout_helpers.h"

namespace vel {

using layout::Order;
using layout::Place;

void TfrmBaseOpt::FormShow(TComponent* sender) {
    TfrmBaseGene::FormShow(sender);
    // The arrow reads as part of OK: flush with its right edge, as tall as OK.
    if (btnSpd && btnOk) {
        btnSpd->SetBounds(btnOk->Left() + btnOk->Width(), btnOk->Top(), btnSpd->Width(), btnOk->Height());
        btnSpd->SetVisible(true);
    }
}

void TfrmBaseOpt::ArrangeLayout() {
    TfrmBaseGene::ArrangeLayout();
    if (Width() < 340) SetWidth(340);
    if (Height() < 275) SetHeight(275);
    Order(edPrintDate, 0);
    if (grpGenTime) {
        grpGenTime->SetBounds(8, 41, 220, 115);
        Order(grpGenTime, 1);
    }
    Place(rdoRealTime, 5, 12);
    Place(rdoQueue, 5, 28);
    Place(rdoExceptTime, 5, 43);
    Order(rdoRealTime, 0);
    Order(rdoQueue, 1);
    Order(rdoExceptTime, 2);
    if (pnlTime) {
        pnlTime->SetBounds(15, 60, 200, 50);
        Order(pnlTime, 3);
    }
    Place(edDate, 1, 1);
    Place(edHour, 1, 27);
    Place(edMin, 64, 27);
    Place(edSec, 130, 27);
    Order(edDate, 0);
    Order(edHour, 1);
    Order(edMin, 2);
    Order(edSec, 3);
    if (btnDate) btnDate->AlignToControl();
    Place(dynamic_cast<TControl*>(FindComponent("lalHour")), 36, 32);
    Place(dynamic_cast<TControl*>(FindComponent("lblMin")), 100, 32);
    Place(dynamic_cast<TControl*>(FindComponent("lblSec")), 165, 32);
    Place(chkNotify, 10, 162);
    Order(chkNotify, 2);
    // English captions run longer: the recipients button stands further right.
    Place(btnNotify, UICodePage() == "437" ? 160 : 108, 156);
}

}  // namespace vel
