/*
 * Declares the tool bar family: an image list that records only its image size and count, a tool
 * bar that can point at an image list, the buttons it lines up, and a splitter. Every value sits
 * in a plain field behind a trivial getter and setter. The only behaviour is in toolbar.cpp, where
 * a button's place is set when it joins a tool bar. The image list and the drop-down menu are held
 * as raw public pointers that streaming assigns.
 */
#pragma once
// Tool bars with tool buttons, image lists and splitters.
#include <string>

#include "platform/ui/control.h"

namespace vel {

class TPopupMenu;

class VEL_API TImageList : public TComponent {
    VEL_CLASS(TImageList, TComponent)
public:
    explicit TImageList(TComponent* owner) : TComponent(owner) {}
    int Width() const { return width_; }
    void SetWidth(int v) { width_ = v; }
    int Height() const { return height_; }
    void SetHeight(int v) { height_ = v; }
    int Count() const { return count_; }
    void SetCount(int v) { count_ = v; }

private:
    // Images are 16 by 16 until a size is set; SetCount only records a number, and nothing is
    // stored per image.
    int width_ = 16;
    int height_ = 16;
    int count_ = 0;
};

class VEL_API TToolBar : public TWinControl {
    VEL_CLASS(TToolBar, TWinControl)
public:
    explicit TToolBar(TComponent* owner);
    bool Flat() const { return flat_; }
    void SetFlat(bool v) { flat_ = v; }
    // Streaming assigns this through dynamic_cast, so it stays null when the streamed object is
    // not a TImageList.
    TImageList* Images = nullptr;

private:
    bool flat_ = false;
};

// Streaming stores a style as its index in this list, so reordering these values changes what
// stored indexes mean; the name list in toolbar.cpp must be changed with it.
enum class TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class VEL_API TToolButton : public TControl {
    VEL_CLASS(TToolButton, TControl)
public:
    explicit TToolButton(TComponent* owner);
    // A tool bar lines its buttons up from the left in the order they join it.
    void SetParent(TWinControl* parent) override;
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v) { imageIndex_ = v; }
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle v) { style_ = v; }
    bool Down() const { return down_; }
    void SetDown(bool v) { down_ = v; }
    // Set through dynamic_cast when streamed, so it is null for any object that is not a
    // TPopupMenu.
    TPopupMenu* DropdownMenu = nullptr;

private:
    // Starts at -1 rather than 0.
    int imageIndex_ = -1;
    TToolButtonStyle style_ = TToolButtonStyle::tbsButton;
    bool down_ = false;
};

class VEL_API TSplitter : public TControl {
    VEL_CLASS(TSplitter, TControl)
public:
    explicit TSplitter(TComponent* owner);
};

}  // namespace vel
