/*
 * Registers the streamable properties of image lists, tool bars, tool buttons and splitters, and
 * gives the controls their starting sizes. Each registration binds a property name to a getter
 * lambda and a setter lambda. Properties that hold an object are set through dynamic_cast, so an
 * object of another class is stored as null. A tool button is positioned only when its parent is a
 * tool bar: it goes just to the right of the tool buttons already on that bar.
 */
#include "platform/ui/toolbar.h"

#include <algorithm>

#include "platform/ui/menus.h"

namespace vel {

VEL_DEFINE_COMPONENT(TImageList,
    b.Int("Width", [](TImageList& i) { return i.Width(); }, [](TImageList& i, int v) { i.SetWidth(v); });
    b.Int("Height", [](TImageList& i) { return i.Height(); }, [](TImageList& i, int v) { i.SetHeight(v); });
    b.Int("Count", [](TImageList& i) { return i.Count(); }, [](TImageList& i, int v) { i.SetCount(v); }))

VEL_DEFINE_COMPONENT(TToolBar,
    b.Bool("Flat", [](TToolBar& t) { return t.Flat(); }, [](TToolBar& t, bool v) { t.SetFlat(v); });
    b.Obj("Images", [](TToolBar& t) -> TPersistent* { return t.Images; },
          [](TToolBar& t, TPersistent* v) { t.Images = dynamic_cast<TImageList*>(v); }))

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) { height_ = 29; }

VEL_DEFINE_COMPONENT(TToolButton,
    b.Str("Caption", [](TToolButton& t) { return t.Caption(); }, [](TToolButton& t, const std::string& v) { t.SetCaption(v); });
    b.Int("ImageIndex", [](TToolButton& t) { return t.ImageIndex(); }, [](TToolButton& t, int v) { t.SetImageIndex(v); });
    b.Enum("Style", std::vector<std::string>{"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"},
           [](TToolButton& t) { return static_cast<int>(t.Style()); },
           [](TToolButton& t, int v) { t.SetStyle(static_cast<TToolButtonStyle>(v)); });
    b.Bool("Down", [](TToolButton& t) { return t.Down(); }, [](TToolButton& t, bool v) { t.SetDown(v); });
    b.Obj("DropdownMenu", [](TToolButton& t) -> TPersistent* { return t.DropdownMenu; },
          [](TToolButton& t, TPersistent* v) { t.DropdownMenu = dynamic_cast<TPopupMenu*>(v); }))

TToolButton::TToolButton(TComponent* owner) : TControl(owner) {
    width_ = 23;
    height_ = 22;
}

// The base class sets the parent first, so the new parent's control list can be read. Other
// controls on the bar are ignored. Example: buttons at left 0 and 23, each 23 wide, put the next
// button at left 46, top 0.
void TToolButton::SetParent(TWinControl* parent) {
    TControl::SetParent(parent);
    if (!dynamic_cast<TToolBar*>(parent)) return;
    int left = 0;
    for (TControl* c : parent->ControlList())
        if (c != this && dynamic_cast<TToolButton*>(c)) left = std::max(left, c->Left() + c->Width());
    SetBounds(left, 0, width_, height_);
}

// A splitter registers no properties of its own.
VEL_DEFINE_COMPONENT(TSplitter, (void)b)

TSplitter::TSplitter(TComponent* owner) : TControl(owner) {
    width_ = 3;
    align_ = TAlign::alLeft;
}

}  // namespace vel
