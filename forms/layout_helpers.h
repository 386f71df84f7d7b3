#pragma once
// Small steps of the forms' layout code: move a control keeping its size, set a tab order.
// Both accept a missing control, since a derived form may have removed it.
#include "platform/ui/control.h"

namespace vel::layout {

inline void Place(TControl* c, int left, int top) {
    if (c) c->SetBounds(left, top, c->Width(), c->Height());
}

inline void Order(TWinControl* c, int order) {
    if (c) c->SetTabOrder(order);
}

}  // namespace vel::layout
