// The form walk of TCodeConverter: every text a form was authored with, brought to the
// screen's code page once before the form is first seen.
#include "lang/code_converter.h"
#include "platform/ui/combo.h"
#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "platform/ui/menus.h"
#include "platform/ui/strings.h"

namespace vel {

namespace {

TStringList* StringListProp(TComponent& c, const char* name) {
    PropertyRef ref = FindPropertyPath(c, name);
    if (!ref || ref.info->kind != PropKind::StringList || !ref.info->getObject) return nullptr;
    return dynamic_cast<TStringList*>(ref.info->getObject(*ref.object));
}

// The selected item again, so a combo box's text is the converted item, not the old bytes.
void Reselect(TComponent& c, int index) {
    if (index < 0) return;
    if (auto* combo = dynamic_cast<TCustomComboBox*>(&c)) combo->SetItemIndex(index);
    else if (auto* list = dynamic_cast<TListBox*>(&c)) list->SetItemIndex(index);
}

int SelectedIndex(TComponent& c) {
    if (auto* combo = dynamic_cast<TCustomComboBox*>(&c)) return combo->ItemIndex();
    if (auto* list = dynamic_cast<TListBox*>(&c)) return list->ItemIndex();
    return -1;
}

}  // namespace

void TCodeConverter::ConvertForm(TCustomForm& form) {
    if (!translator_) return;
    int mode = settings_.screenMode;
    if (settings_.systemCodePage == "950") form.SetCaption(GBToBig5Text(form.Caption()));
    form.SetHint(ConvertVariant(mode, Variant(form.Hint())).ToString());
    if (mode == 0) return;
    std::vector<TComponent*> owned = form.ComponentList();
    for (TComponent* c : owned) {
        ConvertComponent(*c, mode);
        if (mode == 2) ConvertForBig5Screen(*c);
    }
}

// The published properties every class may have, then what the class of the component adds.
void TCodeConverter::ConvertComponent(TComponent& c, int mode) {
    for (const char* fontProp : {"Font", "TitleFont"}) {
        PropertyRef ref = FindPropertyPath(c, fontProp);
        if (ref && ref.info->getObject)
            if (auto* font = dynamic_cast<TFont*>(ref.info->getObject(*ref.object))) SetModeFont(mode, *font);
    }
    for (const char* textProp : {"Caption", "Hint", "ButtonHint"}) {
        PropertyRef ref = FindPropertyPath(c, textProp);
        if (ref && ref.info->kind == PropKind::String && ref.info->set)
            ref.info->set(*ref.object, Variant(ConvertVariant(mode, ref.info->get(*ref.object)).ToString()));
    }
    for (const char* listProp : {"Items", "Lines"}) {
        if (TStringList* list = StringListProp(c, listProp)) {
            int index = SelectedIndex(c);
            list->SetText(ConvertVariant(mode, Variant(list->Text())).ToString());
            Reselect(c, index);
        }
    }
    if (auto* combo = dynamic_cast<TCustomComboBox*>(&c)) {
        int index = combo->ItemIndex();
        if (combo->Style() == TComboBoxStyle::csDropDown) combo->SetStyle(TComboBoxStyle::csOwnerDrawVariable);
        else if (combo->Style() == TComboBoxStyle::csDropDownList) combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
        Reselect(c, index);
    }
    if (auto* menu = dynamic_cast<TPopupMenu*>(&c)) menu->SetOwnerDraw(true);
}

// Texts that only a Big5 screen needs converted: list views, owner-converted controls, and
// combo boxes, which draw their items themselves from here on.
void TCodeConverter::ConvertForBig5Screen(TComponent& c) {
    if (auto* list = dynamic_cast<TListView*>(&c)) {
        for (TListColumn& column : list->Columns()) column.caption = GBToBig5Text(column.caption);
        for (int i = 0; i < list->ItemCount(); ++i) {
            TListItem* item = list->Item(i);
            item->caption = GBToBig5Text(item->caption);
            if (item->subItems.Count() > 0) item->subItems.SetText(GBToBig5Text(item->subItems.Text()));
        }
    }
    if (auto* owner = dynamic_cast<IScreenTextOwner*>(&c))
        owner->ConvertScreenTexts([this](const std::string& text) { return GBToBig5Text(text); });
    if (auto* combo = dynamic_cast<TCustomComboBox*>(&c)) {
        if (combo->Style() == TComboBoxStyle::csSimple) return;
        int index = combo->ItemIndex();
        combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
        if (index < 0 && combo->Items().Count() > 0) combo->SetItemIndex(0);
    }
}

}  // namespace vel
