// A selection panel's own texts for a Big5 screen. The panel's caption and hint are the
// form walk's; everything the panel shows through its parts is converted here, through the
// setters, so the parts (check box, labels, hints) show the converted words at once.
#include "controls/select_panel.h"

namespace vel {

namespace {

void ConvertList(TStringList& list, const IScreenTextOwner::TextConversion& convert) {
    if (list.Count() > 0) list.SetText(convert(list.Text()));
}

}  // namespace

void TSelectPanel::ConvertScreenTexts(const TextConversion& gbToBig5) {
    SetHintWord(gbToBig5(hintWord_));
    ConvertList(childHints_, gbToBig5);
    ConvertList(beginWords_, gbToBig5);
    ConvertList(finalWords_, gbToBig5);
    for (TListColumn& column : ListBox->Columns()) column.caption = gbToBig5(column.caption);
    for (int i = 0; i < ListBox->ItemCount(); ++i) {
        TListItem* row = ListBox->Item(i);
        row->caption = gbToBig5(row->caption);
        ConvertList(row->subItems, gbToBig5);
    }
}

}  // namespace vel
