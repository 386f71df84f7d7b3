/*
 * Provides a report option form built on TfrmBaseOpt, adding the output type check boxes, a date
 * type list and two blocks (note and sign-in) that each hold a code and three lines of text.
 * Initialisation loads the program's default blocks and fixes which blocks may be edited, and it
 * also trims the date types and picks a default font. A code can be filled in by the F2 lookup or
 * checked on leaving its edit, and LastCode links these two paths. When the form runs, the Pack
 * methods write the form's own slots after the base form's, and ReportKind "F" adds three font and
 * width slots ahead of the block and date slots.
 */
#include "forms/base_rpt.h"

#include "controls/f2_button.h"
#include "platform/system/inifile.h"
#include "platform/text/codepage.h"
#include "platform/ui/resource.h"

namespace vel {

// Links the object and handler names used in the resource text below to members of the form, so a
// name there such as chkViewClick or grpNote reaches the member given here.
VEL_DEFINE_FORM(TfrmBaseRpt,
    b.Field("grpGenType", &TfrmBaseRpt::grpGenType); b.Field("chkView", &TfrmBaseRpt::chkView);
    b.Field("chkHTML", &TfrmBaseRpt::chkHTML); b.Field("chkDirectPrint", &TfrmBaseRpt::chkDirectPrint);
    b.Field("lblDateType", &TfrmBaseRpt::lblDateType); b.Field("cboDateType", &TfrmBaseRpt::cboDateType);
    b.Field("grpNote", &TfrmBaseRpt::grpNote); b.Field("edNoteID", &TfrmBaseRpt::edNoteID);
    b.Field("edNote1", &TfrmBaseRpt::edNote1); b.Field("edNote2", &TfrmBaseRpt::edNote2);
    b.Field("edNote3", &TfrmBaseRpt::edNote3); b.Field("chkNoteEPPrint", &TfrmBaseRpt::chkNoteEPPrint);
    b.Field("btnNote", &TfrmBaseRpt::btnNote); b.Field("grpSignIn", &TfrmBaseRpt::grpSignIn);
    b.Field("edSignInID", &TfrmBaseRpt::edSignInID); b.Field("edSignIn1", &TfrmBaseRpt::edSignIn1);
    b.Field("edSignIn2", &TfrmBaseRpt::edSignIn2); b.Field("edSignIn3", &TfrmBaseRpt::edSignIn3);
    b.Field("chkSignInEPPrint", &TfrmBaseRpt::chkSignInEPPrint); b.Field("btnSignIn", &TfrmBaseRpt::btnSignIn);
    b.Field("btnQuery", &TfrmBaseRpt::btnQuery); b.Field("btnDesign", &TfrmBaseRpt::btnDesign);
    b.Field("btnWebDesign", &TfrmBaseRpt::btnWebDesign);
    b.Method<TNotifyEvent>("FormCreate", &TfrmBaseRpt::FormCreate);
    b.Method<TNotifyEvent>("FormShow", &TfrmBaseRpt::FormShow);
    b.Method<TNotifyEvent>("chkViewClick", &TfrmBaseRpt::chkViewClick);
    b.Method<TNotifyEvent>("edNoteIDEnter", &TfrmBaseRpt::edNoteIDEnter);
    b.Method<TNotifyEvent>("edNoteIDExit", &TfrmBaseRpt::edNoteIDExit);
    b.Method<TNotifyEvent>("edSignInIDExit", &TfrmBaseRpt::edSignInIDExit);
    b.Method<TNotifyEvent>("btnPeriodClick", &TfrmBaseRpt::btnPeriodClick);
    b.Method<TNotifyEvent>("btnQueryClick", &TfrmBaseRpt::btnQueryClick);
    b.Method<TNotifyEvent>("btnDesignClick", &TfrmBaseRpt::btnDesignClick);
    b.Method<TNotifyEvent>("btnWebDesignClick", &TfrmBaseRpt::btnWebDesignClick))

static FormResource kBaseRptResource("TfrmBaseRpt", R"(
inherited frmBaseRpt: TfrmBaseRpt
  OnCreate = FormCreate
  OnShow = FormShow
  inherited btnOk: TBitBtn
    Left = 410
    Caption = '后台处理'
    Hint = '后台处理'
  end
  inherited btnCancel: TBitBtn
    Left = 498
  end
  inherited btnPeriod: TSpeedButton
    OnClick = btnPeriodClick
  end
  inherited tsOption2: TTabSheet
    object grpGenType: TGroupBox
      Left = 242
      Top = 31
      Width = 146
      Height = 62
      Caption = '报表生成选项'
      Hint = '信息生成的类型'
      object chkView: TBitCheckBox
        Left = 8
        Top = 13
        Height = 15
        Caption = '生成报表'
        Hint = '生成报表档'
        Checked = True
        OnClick = chkViewClick
      end
      object chkHTML: TBitCheckBox
        Left = 8
        Top = 28
        Height = 15
        Caption = '可供网页浏览'
        Hint = '直接生成HTML'
        OnClick = chkViewClick
      end
      object chkDirectPrint: TBitCheckBox
        Left = 8
        Top = 43
        Height = 15
        Caption = '直接打印'
        Enabled = False
        OnClick = chkViewClick
      end
    end
    object lblDateType: TLabel
      Left = 224
      Top = 9
      Caption = '日期类型'
      FocusControl = cboDateType
    end
    object cboDateType: TComboBox
      Left = 280
      Top = 5
      Style = csDropDownList
      Items.Strings = ('公历 YYYYMMDD' '公历 MMDDYYYY' '公历 DDMMYYYY' '民国年 YYMMDD' '民国年 YYYMMDD')
    end
    object grpNote: TGroupBox
      Left = 8
      Top = 152
      Width = 420
      Height = 99
      Caption = '页脚'
      object edNoteID: TEdit
        Left = 53
        Top = 12
        Width = 65
        MaxLength = 6
        Hint = '[F2]页脚信息查询'
        OnEnter = edNoteIDEnter
        OnExit = edNoteIDExit
      end
      object btnNote: TF2Button
        Hint = '页脚信息查询'
      end
      object chkNoteEPPrint: TBitCheckBox
        Left = 148
        Top = 15
        Width = 261
        Caption = '每页打印页脚'
      end
      object edNote1: TEdit
        Left = 53
        Top = 34
        Width = 365
        Height = 20
        MaxLength = 255
      end
      object edNote2: TEdit
        Left = 53
        Top = 54
        Width = 365
        Height = 20
        MaxLength = 255
      end
      object edNote3: TEdit
        Left = 53
        Top = 74
        Width = 365
        Height = 20
        MaxLength = 255
      end
      object lblNoteID: TLabel
        Left = 22
        Top = 16
        Caption = '编号'
      end
      object lblNote1: TLabel
        Left = 10
        Top = 39
        Caption = '页脚一'
      end
      object lblNote2: TLabel
        Left = 10
        Top = 59
        Caption = '页脚二'
      end
      object lblNote3: TLabel
        Left = 10
        Top = 79
        Caption = '页脚三'
      end
    end
    object grpSignIn: TGroupBox
      Left = 8
      Top = 256
      Width = 420
      Height = 99
      Caption = '签核'
      object edSignInID: TEdit
        Left = 53
        Top = 12
        Width = 65
        MaxLength = 6
        Hint = '[F2]签核信息查询'
        OnEnter = edNoteIDEnter
        OnExit = edSignInIDExit
      end
      object btnSignIn: TF2Button
        Hint = '签核信息查询'
      end
      object chkSignInEPPrint: TBitCheckBox
        Left = 148
        Top = 16
        Caption = '每页打印签核'
      end
      object edSignIn1: TEdit
        Left = 53
        Top = 34
        Width = 365
        Height = 20
        MaxLength = 255
      end
      object edSignIn2: TEdit
        Left = 53
        Top = 54
        Width = 365
        Height = 20
        MaxLength = 255
      end
      object edSignIn3: TEdit
        Left = 53
        Top = 74
        Width = 365
        Height = 20
        MaxLength = 255
      end
      object lblSignInID: TLabel
        Left = 22
        Top = 16
        Caption = '编号'
      end
      object lblSignIn1: TLabel
        Left = 9
        Top = 38
        Caption = '签核一'
      end
      object lblSignIn2: TLabel
        Left = 9
        Top = 58
        Caption = '签核二'
      end
      object lblSignIn3: TLabel
        Left = 9
        Top = 78
        Caption = '签核三'
      end
    end
  end
  inherited Panel1: TPanel
    object btnQuery: TButton
      Left = 178
      Top = 9
      Caption = '直接查询'
      Hint = '直接查询'
      OnClick = btnQueryClick
    end
    object btnDesign: TButton
      Left = 258
      Top = 9
      Caption = '设计报表'
      Hint = '设计报表'
      OnClick = btnDesignClick
    end
    object btnWebDesign: TButton
      Top = 9
      Caption = 'web报表'
      Hint = 'web报表'
      OnClick = btnWebDesignClick
    end
  end
end
)");

TfrmBaseRpt::TfrmBaseRpt(TComponent* owner) : TfrmBaseOpt(owner) {}

// Runs the base creation first, then clears the shared LastCode and ExtensionText. The resource
// gives btnWebDesign no Left, so it is placed here 15 pixels past the right edge of btnPeriod; for
// example, Left 100 and Width 25 put it at 140.
void TfrmBaseRpt::FormCreate(TComponent* sender) {
    TfrmBaseOpt::FormCreate(sender);
    ExtensionText.clear();
    LastCode.clear();
    if (btnWebDesign && btnPeriod) btnWebDesign->SetLeft(btnPeriod->Left() + btnPeriod->Width() + 15);
}

// Sets the defaults that later steps read. EnvCount 14 covers the env slots 13 and 14 written by
// PackEnvSettings, and OutputFlags 1 matches chkView being checked in the resource. The date code
// is 1-based and the list is 0-based, which is why 1 is subtracted here and added back in
// PackOptionValues.
void TfrmBaseRpt::DeclareFields() {
    TfrmBaseOpt::DeclareFields();
    EnvCount = 14;
    BaseConditionCount = 4;
    ReportKind = "R";
    OutputFlags = 1;
    if (cboDateType) cboDateType->SetItemIndex(GetDateTypeCode() - 1);
    SetWidth(Width() + 80);
}

// Runs only after the base form initialises successfully. An exception in these steps is reported
// and turns the result false. UpdateRunButtons runs whether or not this succeeds.
bool TfrmBaseRpt::InitializeForm(const Variant& params) {
    bool ok = TfrmBaseOpt::InitializeForm(params);
    if (ok) {
        try {
            LoadFooterDefaults();
            if (ReportKind == "F") {
                // A kind "F" report packs three more condition slots, for the font, the font size
                // and the printable width. Both counts grow so they stay in step with the Pack
                // methods.
                ConditionCount += 3;
                BaseConditionCount += 3;
                if (btnQuery) btnQuery->SetVisible(false);
            }
            // With setting SYS026 at "2", only the first three date types stay. The index chosen
            // before the deletion is set again afterwards.
            if (GetSystemSetting("SYS026") == "2" && cboDateType) {
                auto& items = cboDateType->Items();
                int keep = cboDateType->ItemIndex();
                while (items.Count() > 3) items.Delete(items.Count() - 1);
                cboDateType->SetItemIndex(keep);
            }
            // Only modes 0, 4 and 2 choose a font. Any other mode leaves DefaultFontName as it
            // was.
            switch (UiConversionMode()) {
                case 0: DefaultFontName = CN("宋体"); break;
                case 4: DefaultFontName = "SimSun"; break;
                case 2: DefaultFontName = "MingLiU"; break;
                default: break;
            }
        } catch (const std::exception& e) {
            ReportRawError(e.what());
            ok = false;
        }
    }
    UpdateRunButtons();
    return ok;
}

// Query and Design need a local server and the period button up. This method only ever disables
// btnWebDesign; btnPeriodClick is what enables it again. Even when Query is enabled, it is turned
// off if the ADMMB row for this program has at least four elements and its fourth is "Y".
void TfrmBaseRpt::UpdateRunButtons() {
    bool periodic = PeriodDown();
    if (btnQuery) btnQuery->SetEnabled(LocalServer && !periodic);
    if (btnDesign) btnDesign->SetEnabled(LocalServer && !periodic);
    if (btnWebDesign && periodic) btnWebDesign->SetEnabled(false);
    if (btnQuery && btnQuery->Enabled()) {
        Variant row;
        if (QueryValidator("ADMMB", "11", false, row, Variant::Of({Variant(ProgramId)})) && row.IsArray() &&
            row.HighBound() >= row.LowBound() + 3 && row[row.LowBound() + 3].ToString() == "Y")
            btnQuery->SetEnabled(false);
    }
}

// Both lookup buttons start enabled, so without a usable row both blocks stay editable. The row
// needs at least 12 elements. Elements 0 to 5 belong to the note block: its code, its flag, an
// unread element, then its three lines. Elements 6 to 11 hold the same for the sign-in block. A
// flag other than "Y" disables that block's lookup button.
void TfrmBaseRpt::LoadFooterDefaults() {
    if (btnNote) btnNote->SetEnabled(true);
    if (btnSignIn) btnSignIn->SetEnabled(true);
    Variant row;
    if (QueryValidator("CMSMT", "01", false, row, Variant::Of({Variant(ProgramId)})) && row.IsArray() &&
        row.HighBound() - row.LowBound() >= 11) {
        // The defaults arrive while the form is being initialised, before its texts are
        // converted for the screen, so the validator leaves the row in the database's code
        // page; the form walk never converts an edit's text, so this is the row's one pass.
        if (!TextsConverted() && VelConverter) row = VelConverter->ConvertDataToScreen(row);
        int64_t o = row.LowBound();
        auto text = [&](int i) { return row[o + i].ToString(); };
        edNoteID->SetCaption(text(0));
        edNote1->SetCaption(text(3));
        edNote2->SetCaption(text(4));
        edNote3->SetCaption(text(5));
        if (btnNote) btnNote->SetEnabled(text(1) == "Y");
        edSignInID->SetCaption(text(6));
        edSignIn1->SetCaption(text(9));
        edSignIn2->SetCaption(text(10));
        edSignIn3->SetCaption(text(11));
        if (btnSignIn) btnSignIn->SetEnabled(text(7) == "Y");
    }
    // Whether a block is locked follows its button's state. A block whose button is missing stays
    // editable.
    bool noteLocked = btnNote && !btnNote->Enabled();
    for (TEdit* e : {edNoteID, edNote1, edNote2, edNote3})
        if (e) e->SetReadOnly(noteLocked);
    bool signLocked = btnSignIn && !btnSignIn->Enabled();
    for (TEdit* e : {edSignInID, edSignIn1, edSignIn2, edSignIn3})
        if (e) e->SetReadOnly(signLocked);
}

// Only the two code edits are handled here; every other control goes to the base form. The lookup
// passes "2" for sign-in or "1" for note, together with the edit's current text. It needs a
// one-dimensional result with at least one row, and that row must have at least five elements.
void TfrmBaseRpt::HandleF2(uint16_t key, TWinControl* control) {
    const bool signIn = control && control == edSignInID;
    if (!control || (control != edNoteID && !signIn)) {
        TfrmBaseOpt::HandleF2(key, control);
        return;
    }
    // A block the program fixes (read-only, its lookup button disabled) keeps its code.
    if (auto* edit = dynamic_cast<TEdit*>(control); edit && edit->ReadOnly()) return;
    if (control->CanFocus()) control->SetFocus();
    Variant rows = LookupWindow("CMSMS", "01", Variant::Of({Variant(signIn ? "2" : "1")}), false, control->Caption());
    if (!rows.IsArray() || rows.DimCount() != 1 || rows.HighBound() < rows.LowBound()) return;
    const Variant& r = rows[rows.LowBound()];
    if (!r.IsArray() || r.DimCount() != 1 || r.HighBound() - r.LowBound() < 4) return;
    int64_t low = r.LowBound();
    // The first row: its code, then its three lines.
    LastCode = r[low].ToString();
    control->SetCaption(LastCode);
    TEdit* lines[3] = {signIn ? edSignIn1 : edNote1, signIn ? edSignIn2 : edNote2, signIn ? edSignIn3 : edNote3};
    for (int i = 0; i < 3; ++i)
        if (lines[i]) lines[i]->SetCaption(r[low + 2 + i].ToString());
}

// Ties each F2 button to its code edit. Web Design is hidden only when SYS181 is exactly "N"; an
// empty value still shows it.
void TfrmBaseRpt::FormShow(TComponent* sender) {
    TfrmBaseOpt::FormShow(sender);
    if (btnNote) btnNote->SetF2Control(edNoteID);
    if (btnSignIn) btnSignIn->SetF2Control(edSignInID);
    if (btnWebDesign) btnWebDesign->SetVisible(GetSystemSetting("SYS181") != "N");
}

// Shared by all three output check boxes. The checked boxes form a bit mask: view is 1, HTML is 2
// and direct print is 4, so view plus HTML gives 3. If none is checked, OutputFlags keeps its last
// value and a message is shown instead.
void TfrmBaseRpt::chkViewClick(TComponent*) {
    int flags = (chkView && chkView->Checked() ? 1 : 0) | (chkHTML && chkHTML->Checked() ? 2 : 0) |
                (chkDirectPrint && chkDirectPrint->Checked() ? 4 : 0);
    if (flags) OutputFlags = static_cast<uint8_t>(flags);
    else ReportMessage("I;000005");
}

// Used as the enter handler by both code edits. It records the text on entry so that the exit
// handlers can tell whether it changed.
void TfrmBaseRpt::edNoteIDEnter(TComponent* sender) {
    if (auto* edit = dynamic_cast<TEdit*>(sender)) LastCode = edit->Text();
}

// A code is checked only when its text differs from the text on entry. A code that fails the check
// takes the focus back.
void TfrmBaseRpt::edNoteIDExit(TComponent*) {
    if (edNoteID && edNoteID->Text() != LastCode && !CheckCode(false) && edNoteID->CanFocus()) edNoteID->SetFocus();
}

void TfrmBaseRpt::edSignInIDExit(TComponent*) {
    if (edSignInID && edSignInID->Text() != LastCode && !CheckCode(true) && edSignInID->CanFocus()) edSignInID->SetFocus();
}

// Clears the code and its three lines first. A blank or whitespace-only code therefore leaves the
// block empty and counts as valid. On success the code is written back, and its lines are taken
// from elements 1 to 3 of the row when the row has at least four elements. On failure the code and
// lines stay empty, a warning is shown and the method returns false.
bool TfrmBaseRpt::CheckCode(bool signOff) {
    TEdit* code = signOff ? edSignInID : edNoteID;
    TEdit* lines[] = {signOff ? edSignIn1 : edNote1, signOff ? edSignIn2 : edNote2, signOff ? edSignIn3 : edNote3};
    if (!code) return true;
    std::string text = code->Text();
    code->SetCaption("");
    for (TEdit* l : lines) l->SetCaption("");
    if (TrimText(text).empty()) return true;
    Variant row;
    if (QueryValidator("CMSMS", "01", false, row, Variant::Of({Variant(signOff ? "2" : "1"), Variant(text)}))) {
        code->SetCaption(text);
        if (row.IsArray() && row.HighBound() - row.LowBound() >= 3)
            for (int i = 0; i < 3; ++i) lines[i]->SetCaption(row[row.LowBound() + 1 + i].ToString());
        return true;
    }
    ReportMessage("W;000004;" + GetMessageText("R", signOff ? "100236" : "100235"));
    return false;
}

bool TfrmBaseRpt::CheckConditionFields() {
    // A code typed and never left reaches a run unchecked otherwise; its lines stay as they are.
    auto codeHolds = [this](TEdit* code, bool signOff) {
        // Read-only, disabled or blank codes pass without a query. Unlike CheckCode, this never
        // changes the block's texts.
        if (!code || code->ReadOnly() || !code->Enabled() || TrimText(code->Text()).empty()) return true;
        Variant row;
        if (QueryValidator("CMSMS", "01", false, row, Variant::Of({Variant(signOff ? "2" : "1"), Variant(code->Text())})))
            return true;
        FailFieldCheck(code, code, "W;000004;" + GetMessageText("R", signOff ? "100236" : "100235"));
        return false;
    };
    // The code being edited first, so that moving the focus away does not check it twice.
    TWinControl* active = ActiveControl();
    if (active == edNoteID && !codeHolds(edNoteID, false)) return false;
    if (active == edSignInID && !codeHolds(edSignInID, true)) return false;
    if (!TfrmBaseOpt::CheckConditionFields()) return false;
    // Checks the code edit that was not active after the base checks. The active one is not
    // checked a second time.
    return (active == edNoteID || codeHolds(edNoteID, false)) && (active == edSignInID || codeHolds(edSignInID, true));
}

// Enables Web Design again when the period button comes up. UpdateRunButtons then applies the
// server, period and ADMMB rules to the other buttons.
void TfrmBaseRpt::btnPeriodClick(TComponent* sender) {
    TfrmBaseOpt::btnPeriodClick(sender);
    bool periodic = PeriodDown();
    if (btnWebDesign) btnWebDesign->SetEnabled(!periodic);
    UpdateRunButtons();
}

// Writes the form's entries from slot ownCount + 1 onward. Each entry is a pair of a label text
// and a control name. For example, with ownCount 10 and kind "F", slots 11 to 13 hold the font
// texts with empty names. Slots 14, 15 and 16 then hold sign-in, note and date, in that order, and
// the date entry pairs the label's caption with the name cboDateType.
bool TfrmBaseRpt::PackOptionTexts(Variant& texts, int ownCount) {
    if (!TfrmBaseOpt::PackOptionTexts(texts, ownCount)) return false;
    int a = ownCount;
    if (ReportKind == "F") {
        const char* keys[][2] = {{"sFont", "字型"}, {"sFontSize", "字型大小"}, {"sRepWidth", "报表可印宽度"}};
        // LangText gives the screen's text already (a language file's own, or the default
        // converted); converting it once more would garble it on a Big5 screen.
        for (int i = 0; i < 3; ++i)
            texts[a + 1 + i] = Variant::Of({Variant(LangText("TfrmBaseRpt", keys[i][0], CN(keys[i][1]))), Variant("")});
        a += 3;
    }
    texts[a + 1] = Variant::Of({Variant(grpSignIn ? grpSignIn->Caption() : ""), Variant("grpSignIn")});
    texts[a + 2] = Variant::Of({Variant(grpNote ? grpNote->Caption() : ""), Variant("grpNote")});
    texts[a + 3] = Variant::Of({Variant(lblDateType ? lblDateType->Caption() : ""), Variant("cboDateType")});
    return true;
}

// Uses the same slot layout as PackOptionTexts, so each value sits at the same index as its text.
// Each block packs six values: the every-page box's caption and checked state, then the code and
// its three lines. The date value is the 1-based type followed by the shown text.
bool TfrmBaseRpt::PackOptionValues(Variant& values, int ownCount) {
    if (!TfrmBaseOpt::PackOptionValues(values, ownCount)) return false;
    int a = ownCount;
    if (ReportKind == "F") {
        values[a + 1] = Variant(DefaultFontName);
        values[a + 2] = Variant(FontSize);
        values[a + 3] = Variant(PrintableWidth);
        a += 3;
    }
    auto block = [](TBitCheckBox* every, TEdit* code, TEdit* l1, TEdit* l2, TEdit* l3) {
        return Variant::Of({Variant(every->Caption()), Variant(every->Checked()), Variant(code->Text()),
                            Variant(l1->Text()), Variant(l2->Text()), Variant(l3->Text())});
    };
    values[a + 1] = block(chkSignInEPPrint, edSignInID, edSignIn1, edSignIn2, edSignIn3);
    values[a + 2] = block(chkNoteEPPrint, edNoteID, edNote1, edNote2, edNote3);
    values[a + 3] = Variant::Of({Variant(cboDateType->ItemIndex() + 1), Variant(cboDateType->Text())});
    return true;
}

// The flags are masked to their three output bits. ExtensionText is cleared in FormCreate, and
// nothing in this form sets it afterwards.
bool TfrmBaseRpt::PackEnvSettings(Variant& env, int count) {
    if (!TfrmBaseOpt::PackEnvSettings(env, count)) return false;
    env[13] = Variant(static_cast<int>(OutputFlags & 7));
    env[14] = Variant(ExtensionText);
    return true;
}

// Adds the members of both blocks to the scheme list. Each edit, except a memo, adds "name.text;"
// and each check box adds "name.checked;", such as "edNoteID.text;" or "chkNoteEPPrint.checked;".
// Labels add nothing, and the order follows each group's ControlList.
void TfrmBaseRpt::CollectSchemeProperties() {
    TfrmBaseOpt::CollectSchemeProperties();
    for (TGroupBox* group : {grpNote, grpSignIn}) {
        if (!group) continue;
        for (TControl* c : group->ControlList()) {
            if (dynamic_cast<TCustomEdit*>(c) && !dynamic_cast<TMemo*>(c)) SchemeProperties += c->Name() + ".text;";
            else if (dynamic_cast<TCheckBox*>(c) || dynamic_cast<TBitCheckBox*>(c)) SchemeProperties += c->Name() + ".checked;";
        }
    }
}

}  // namespace vel
