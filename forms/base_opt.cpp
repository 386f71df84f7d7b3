/*
 * The option form's registered fields and layout resource, its template steps and its handlers.
 * The template steps name the report-counter server, ask for the SQL type and the user's rights,
 * and list which controls a scheme keeps. PackEnvSettings writes the generation mode, time and
 * recipients into slots 10 to 12 of the environment array. OK builds the parameters, converts them
 * from the GB code page and sends them with kRequest; the reply is either a job reference or
 * "ERROR". The radio buttons and the notify box keep the required-field list and the recipient
 * document in step with what is chosen.
 */
#include "forms/base_opt.h"
#include "forms/gene_condition.h"
#include "runtime/libstrs.h"
#include "platform/ui/combo.h"
#include "controls/bit_check_box.h"
#include "controls/vel_radio.h"
#include "controls/select_panel.h"

#include <chrono>
#include <unistd.h>

#include "module/remote_names.h"
#include "platform/system/inifile.h"
#include "platform/text/codepage.h"
#include "platform/ui/resource.h"

namespace vel {

// Binds each name the resource uses to a member pointer or handler, so the resource's OnClick
// names resolve; the periodic page's names are added by DescribePeriodPage.
VEL_DEFINE_FORM(TfrmBaseOpt,
    b.Field("grpGenTime", &TfrmBaseOpt::grpGenTime); b.Field("rdoRealTime", &TfrmBaseOpt::rdoRealTime);
    b.Field("rdoQueue", &TfrmBaseOpt::rdoQueue); b.Field("rdoExceptTime", &TfrmBaseOpt::rdoExceptTime);
    b.Field("pnlTime", &TfrmBaseOpt::pnlTime); b.Field("edDate", &TfrmBaseOpt::edDate);
    b.Field("btnDate", &TfrmBaseOpt::btnDate);
    b.Field("edHour", &TfrmBaseOpt::edHour); b.Field("edMin", &TfrmBaseOpt::edMin); b.Field("edSec", &TfrmBaseOpt::edSec);
    b.Field("chkNotify", &TfrmBaseOpt::chkNotify); b.Field("btnNotify", &TfrmBaseOpt::btnNotify);
    b.Field("btnPeriod", &TfrmBaseOpt::btnPeriod); b.Field("btnSpd", &TfrmBaseOpt::btnSpd);
    b.Field("btnOK02", &TfrmBaseOpt::btnOK02); b.Field("pmOKExit", &TfrmBaseOpt::pmOKExit);
    b.Field("miOKExit", &TfrmBaseOpt::miOKExit); b.Field("miOKNoExit", &TfrmBaseOpt::miOKNoExit);
    b.Method<TNotifyEvent>("FormCreate", &TfrmBaseOpt::FormCreate);
    b.Method<TNotifyEvent>("FormShow", &TfrmBaseOpt::FormShow);
    b.Method<TNotifyEvent>("btnOkClick", &TfrmBaseOpt::btnOkClick);
    b.Method<TNotifyEvent>("btnCancelClick", &TfrmBaseOpt::btnCancelClick);
    b.Method<TNotifyEvent>("btnSpdClick", &TfrmBaseOpt::btnSpdClick);
    b.Method<TNotifyEvent>("miOKExitClick", &TfrmBaseOpt::miOKExitClick);
    b.Method<TNotifyEvent>("miOKNoExitClick", &TfrmBaseOpt::miOKNoExitClick);
    b.Method<TNotifyEvent>("rdoQueueClick", &TfrmBaseOpt::rdoQueueClick);
    b.Method<TNotifyEvent>("rdoExceptTimeClick", &TfrmBaseOpt::rdoExceptTimeClick);
    b.Method<TNotifyEvent>("chkNotifyClick", &TfrmBaseOpt::chkNotifyClick);
    DescribePeriodPage(b))

static FormResource kBaseOptResource("TfrmBaseOpt", R"(
inherited frmBaseOpt: TfrmBaseOpt
  OnCreate = FormCreate
  OnShow = FormShow
  inherited tsOption2: TTabSheet
    object grpGenTime: TGroupBox
      Left = 8
      Top = 41
      Width = 220
      Height = 115
      Caption = '生成时间'
      object rdoRealTime: TRadioButton
        Left = 5
        Top = 12
        Height = 15
        Caption = '实时生成信息'
        Hint = '信息需要立即生成'
        OnClick = rdoQueueClick
      end
      object rdoQueue: TRadioButton
        Left = 5
        Top = 28
        Height = 15
        Caption = '放入工作队列'
        Hint = '排入工作队列等候运行'
        Checked = True
        OnClick = rdoQueueClick
      end
      object rdoExceptTime: TRadioButton
        Left = 5
        Top = 43
        Height = 15
        Caption = '在下列时间生成信息'
        Hint = '按设置时间生成报表'
        OnClick = rdoExceptTimeClick
      end
      object pnlTime: TPanel
        Left = 15
        Top = 60
        Width = 200
        Height = 50
        Enabled = False
        object edDate: TMaskEdit
          Left = 1
          Top = 1
          Hint = '[F2]日期快手'
        end
        object btnDate: TF2Button
          Hint = '[F2]日期快手'
          GlyphIndex = 9
          AutoAlign = True
          F2Control = edDate
          Gap = 2
        end
        object edHour: TVelSpinEdit
          Left = 1
          Top = 27
          Width = 35
          MaxValue = 23
          Text = '0'
        end
        object lalHour: TLabel
          Left = 36
          Top = 32
          Caption = '时'
        end
        object edMin: TVelSpinEdit
          Left = 64
          Top = 27
          Width = 35
          MaxValue = 59
          Text = '0'
        end
        object lblMin: TLabel
          Left = 100
          Top = 32
          Caption = '分'
        end
        object edSec: TVelSpinEdit
          Left = 130
          Top = 27
          Width = 35
          MaxValue = 59
          Text = '0'
        end
        object lblSec: TLabel
          Left = 165
          Top = 32
          Caption = '秒'
        end
      end
    end
    object chkNotify: TCheckBox
      Left = 10
      Top = 162
      Caption = '完成后通知'
      OnClick = chkNotifyClick
    end
    object btnNotify: TSpeedButton
      Left = 108
      Top = 156
      Hint = '选择需要通知的用户'
      Enabled = False
    end
  end
  inherited Panel1: TPanel
    object btnPeriod: TSpeedButton
      Left = 8
      Top = 9
      Width = 75
      Height = 25
      Caption = '周期性'
      Hint = '周期性工作设置'
      AllowAllUp = True
      GroupIndex = 1
    end
    object btnSpd: TSpeedButton
      Width = 13
      OnClick = btnSpdClick
    end
    object btnOK02: TBitBtn
      Visible = False
    end
  end
  object pmOKExit: TPopupMenu
    object miOKExit: TMenuItem
      Caption = '处理后直接退出作业(&C)'
      OnClick = miOKExitClick
    end
    object miOKNoExit: TMenuItem
      Caption = '处理后并不退出作业(&B)'
      OnClick = miOKNoExitClick
    end
  end
end
)");

namespace {

// Days since 30 Dec 1899 for a civil date and time of day.
double ToDateValue(int y, unsigned m, unsigned d, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    // sys_days counts from 1 Jan 1970, which lies 25569 days after 30 Dec 1899, so 1 Jan 1970
    // gives 0 + 25569 = 25569.
    auto days = sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count() + 25569;
    // The time of day becomes a fraction of a day: 12:00:00 gives 43200 / 86400 = 0.5.
    return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Uses local time through localtime_r, not UTC, so the stamp matches the clock the person sees.
double Now() {
    time_t t = std::time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    return ToDateValue(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                       local.tm_hour, local.tm_min, local.tm_sec);
}

// Accepts one to four digits after trimming, with no sign, then a range check; "07" gives 7, while
// "-1", "" and "60" with high 59 throw. The four-character limit keeps stoi from overflowing.
int ReadWholeNumber(const std::string& text, int low, int high) {
    std::string t = TrimText(text);
    if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos)
        throw Exception("not a time: " + text);
    int v = std::stoi(t);
    if (v < low || v > high) throw Exception("not a time: " + text);
    return v;
}

}  // namespace

TfrmBaseOpt::TfrmBaseOpt(TComponent* owner) : TfrmBaseGene(owner) {}

// The base form is created first; SQLTypeAnswer stays 0 until InitializeForm asks the server, and
// OK closes the form by default.
void TfrmBaseOpt::FormCreate(TComponent* sender) {
    TfrmBaseGene::FormCreate(sender);
    if (edDate) edDate->SetMaskedText("");
    SQLTypeAnswer = 0;
    ExitAfterOk = true;
}

// The run date and the two period dates are declared as date fields after the base's own
// declarations.
void TfrmBaseOpt::DeclareFields() {
    TfrmBaseGene::DeclareFields();
    SetDateFields("edDate,meStartDate,meEndDate");
    EnvCount = 12;
    ServiceFlags = 4;
}

void TfrmBaseOpt::PrepareConnection() { ConnectionServerName = remote::kReportCounterClass; }

// Only a successful base initialisation asks for the SQL type and the rights; a missing dispatch
// keeps 0, and a failed call sets 0. The period tab shows only while btnPeriod is down.
bool TfrmBaseOpt::InitializeForm(const Variant& params) {
    bool ok = TfrmBaseGene::InitializeForm(params);
    if (ok) {
        if (edDate) edDate->SetMaskedText("");
        try {
            if (AppServer.IsDispatch()) SQLTypeAnswer = AppServer.Call(remote::kSQLType).ToInt();
        } catch (const std::exception&) {
            SQLTypeAnswer = 0;
        }
        LoadUserRights();
        if (tsPeriodOption) tsPeriodOption->SetTabVisible(PeriodDown());
        PeriodFirstOpening = true;
    }
    // Cleared whether or not initialisation succeeded, so a recipient list from an earlier run is
    // never sent again.
    RecipientXml.clear();
    return ok;
}

// A failed kGetPower call is reported, and ApplyRights still runs, with the empty Variant.
void TfrmBaseOpt::LoadUserRights() {
    Variant rights;
    try {
        if (AppServer.IsDispatch())
            rights = AppServer.Call(remote::kGetPower, {Variant::Of({Variant(CompanyDb), Variant(UserId), Variant(ProgramId), Variant("")})});
    } catch (const std::exception& e) {
        ReportRawError(e.what());
    }
    ApplyRights(rights);
}

// The scheme property list must be built after the rights are applied, because its emptiness
// decides whether the scheme panel is shown.
void TfrmBaseOpt::AfterRightsLoaded() {
    TfrmBaseGene::AfterRightsLoaded();
    CollectSchemeProperties();
    // Nothing a scheme could keep: no scheme panel.
    if (pnlCondition && TrimText(SchemeProperties).empty()) pnlCondition->SetVisible(false);
}

// The base handles the key first; only the three date fields open the picker, and an empty pick
// leaves the text unchanged. A mask edit takes the masked text, any other control its caption.
void TfrmBaseOpt::HandleF2(uint16_t key, TWinControl* control) {
    TfrmBaseGene::HandleF2(key, control);
    if (!control) return;
    const std::string& name = control->Name();
    if (name != "edDate" && name != "meStartDate" && name != "meEndDate") return;
    std::string picked = PickDate(control->Caption(), true);
    if (picked.empty()) return;
    if (auto* mask = dynamic_cast<TMaskEdit*>(control)) mask->SetMaskedText(picked);
    else control->SetCaption(picked);
}

void TfrmBaseOpt::SaveSchemeFromDialog() {
    // The framework's own date fields (print date, generation date, period dates) end the list.
    constexpr int kFrameworkDateFields = 4;
    Variant answer = RunSchemeSaveDialog(*this, DateFields, kFrameworkDateFields);
    // The dialog's first element is the scheme name; a non-array answer or an empty name saves
    // nothing.
    std::string name = answer.IsArray() ? answer[answer.LowBound()].ToString() : "";
    if (name.empty()) return;
    // The element two places after the name is passed to SaveScheme as its flag.
    SaveScheme(SchemeProperties, name, answer[answer.LowBound() + 2].ToBool());
    RefreshSchemeList();
}

namespace {

// The entry suffix a control's class keeps in a scheme; empty for classes schemes skip.
const char* SchemeSuffix(TControl* c) {
    // Order matters: memos and selection panels are tested before the general edit case, so a
    // control matching several classes takes the earlier answer.
    if (dynamic_cast<TMemo*>(c)) return "";
    if (dynamic_cast<TSelectPanel*>(c)) return ".style;";
    if (dynamic_cast<TCustomEdit*>(c)) return ".text;";
    if (dynamic_cast<TCustomComboBox*>(c) || dynamic_cast<TVelRadioGroup*>(c)) return ".itemindex;";
    if (dynamic_cast<TCheckBox*>(c) || dynamic_cast<TBitCheckBox*>(c) || dynamic_cast<TRadioButton*>(c) ||
        dynamic_cast<TVelRadioButton*>(c))
        return ".checked;";
    return "";
}

// Walks the parent chain, starting with the control itself, so it is true both for the page and
// for anything nested in it.
bool LiesOn(TControl* c, TControl* page) {
    for (TControl* p = c; p; p = p->Parent())
        if (p == page) return true;
    return false;
}

}  // namespace

// Concatenates "name.suffix;" entries: an edit edCode and a combo cbKind give
// "edCode.text;cbKind.itemindex;". The system page and the periodic page are left out, both as
// pages and by ancestry.
void TfrmBaseOpt::CollectSchemeProperties() {
    SchemeProperties.clear();
    if (!pgOption) return;
    TControl* periodPage = dynamic_cast<TControl*>(FindComponent("tsPeriodOption"));
    for (int i = 0; i < pgOption->PageCount(); ++i) {
        TTabSheet* page = pgOption->Pages(i);
        if (!page || page == tsOption2 || (periodPage && page == periodPage)) continue;
        for (TWinControl* c : page->TabOrderList()) {
            // Inner controls of a compound control (a selection panel's edits) belong to it,
            // not to the form, and could not be found by name again.
            if (c->Owner() != this || TrimText(c->Name()).empty()) continue;
            if (LiesOn(c, tsOption2) || (periodPage && LiesOn(c, periodPage))) continue;
            std::string suffix = SchemeSuffix(c);
            if (!suffix.empty()) SchemeProperties += c->Name() + suffix;
        }
    }
}

// The base packs first; while the period button is down, slot 9 is lowercased.
bool TfrmBaseOpt::PackEnvSettings(Variant& env, int count) {
    if (!TfrmBaseGene::PackEnvSettings(env, count)) return false;
    if (PeriodDown()) {
        std::string kind = env[9].ToString();
        for (auto& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        env[9] = Variant(kind);
    }
    env[11] = Variant::FromDate(Now());
    // Queue is tested before real time; any other state, including no button checked, gives mode
    // 2.
    GenerationMode = rdoQueue && rdoQueue->Checked() ? 0 : rdoRealTime && rdoRealTime->Checked() ? 1 : 2;
    env[10] = Variant(GenerationMode);
    // For a periodic job the start comes from the periodic page; a start of 0 (the hourly kind)
    // falls back to now.
    if (GenerationMode == 2 && PeriodDown()) {
        // The generation time is the periodic page's: its fields are the ones to name.
        double start = 0;
        if (!PreparePeriodicStart(start)) {
            // Slot 10 is put back to queue before failing, so no half-packed mode 2 is left
            // behind.
            env[10] = Variant(0);
            return false;
        }
        env[11] = Variant::FromDate(start > 0 ? start : Now());
    } else if (GenerationMode == 2) {
        try {
            std::string ymd = NormalizeDate(edDate ? edDate->EditText() : "");
            // YmdToDate answering 0 means the date could not be read, and it is treated as an
            // error.
            double day = YmdToDate(ymd);
            if (day == 0) throw Exception("not a date");
            int hour = ReadWholeNumber(edHour ? edHour->Caption() : "0", 0, 23);
            int minute = ReadWholeNumber(edMin ? edMin->Caption() : "0", 0, 59);
            int second = ReadWholeNumber(edSec ? edSec->Caption() : "0", 0, 59);
            // Hour 8, minute 30, second 0 adds 30600 / 86400 ≈ 0.354 to the day value.
            env[11] = Variant::FromDate(day + (hour * 3600 + minute * 60 + second) / 86400.0);
        } catch (const std::exception&) {
            // Any unreadable part (date, hour, minute or second) gives the same message, and mode
            // 2 is withdrawn.
            env[10] = Variant(0);
            ReportMessage("E;000005;" + GetMessageText("I", "000009") + GetMessageText("I", "000010"));
            return false;
        }
    }
    // The recipient document goes out only while the box is ticked; otherwise the slot holds an
    // empty text.
    env[12] = Variant(chkNotify && chkNotify->Checked() ? RecipientXml : std::string());
    return true;
}

// Stops silently when BuildParameters refuses. A missing application server or a throwing call is
// handled like an "ERROR" reply.
void TfrmBaseOpt::btnOkClick(TComponent*) {
    if (!BuildParameters()) return;
    Parameters = VarCodePageToWide(Parameters, kCodePageGB);
    std::string reference;
    try {
        if (!AppServer.IsDispatch()) throw Exception("no application server");
        reference = AppServer.Call(remote::kRequest, {Parameters}).ToString();
    } catch (const std::exception&) {
        reference = "ERROR";
    }
    if (!SameText(reference, "ERROR")) {
        // Any reply other than "ERROR", in any letter case, is the job reference; the message code
        // is chosen by Interactive, and the reference is also the form's result data.
        ReportMessage((Interactive ? "I;000004;" : "I;-000004;") + reference);
        ResultCode = 1;
        ResultData = Variant(reference);
        if (ExitAfterOk) Close();
        return;
    }
    std::string description;
    // The server's own description is shown; when that call throws, the exception text is shown
    // instead.
    try {
        description = AppServer.IsDispatch() ? AppServer.Call(remote::kErrorDescript).ToString() : "";
    } catch (const std::exception& e) {
        description = e.what();
    }
    ReportMessage("E;000013;" + description);
}

// After the base's cancel handling, the result code marks the form as cancelled.
void TfrmBaseOpt::btnCancelClick(TComponent* sender) {
    TfrmBaseGene::btnCancelClick(sender);
    ResultCode = 2;
}

void TfrmBaseOpt::btnSpdClick(TComponent*) {
    // The menu opens at the bottom-left corner of OK; the person then picks an item.
    if (pmOKExit) Presenter().ShellOpen("popup", pmOKExit->Name());
}

// The choice is stored before OK is clicked, so it applies to this very press; OK takes its glyph
// from the hidden btnOK02.
void TfrmBaseOpt::miOKExitClick(TComponent*) {
    ExitAfterOk = true;
    if (btnOk && btnOK02) btnOk->Glyph().Assign(btnOK02->Glyph());
    if (btnOk) btnOk->Click();
}

// Same as the exit item, except that the form stays open after a successful submission.
void TfrmBaseOpt::miOKNoExitClick(TComponent*) {
    ExitAfterOk = false;
    if (btnOk && btnOK02) btnOk->Glyph().Assign(btnOK02->Glyph());
    if (btnOk) btnOk->Click();
}

// Also the real-time button's handler in the resource: the time panel is disabled, and edDate
// stops being required.
void TfrmBaseOpt::rdoQueueClick(TComponent*) {
    if (pnlTime) pnlTime->SetEnabled(false);
    GenerationTimeFields.clear();
    RebuildRequiredFields();
}

// Enables the time panel and makes edDate required through the generation-time list.
void TfrmBaseOpt::rdoExceptTimeClick(TComponent*) {
    if (pnlTime) pnlTime->SetEnabled(true);
    GenerationTimeFields = "edDate";
    RebuildRequiredFields();
}

// The concrete form's list is kept apart from the lists this form adds, so each rebuild starts
// again from it.
void TfrmBaseOpt::SetRequiredFields(const std::string& list) {
    DerivedRequiredFields = TrimText(list);
    RebuildRequiredFields();
}

// The generation-time list is always merged; the cycle lists are merged only while the period
// button is down. With "edA", the button down, an empty range list and a run time chosen, the
// result is "edA,meDay,meStartDate,edDate".
void TfrmBaseOpt::RebuildRequiredFields() {
    std::string merged = DerivedRequiredFields;
    for (const std::string* list : {&CycleKindFields, &CycleRangeFields, &GenerationTimeFields})
        if (!list->empty() && (list == &GenerationTimeFields || PeriodDown()))
            merged += (merged.empty() ? "" : ",") + *list;
    TfrmBaseGene::SetRequiredFields(merged);
}

// The recipients button follows the tick. The first tick fills in the current user as the only
// recipient; unticking keeps the document, but it is not sent.
void TfrmBaseOpt::chkNotifyClick(TComponent*) {
    bool ticked = chkNotify && chkNotify->Checked();
    if (btnNotify) btnNotify->SetEnabled(ticked);
    if (ticked && RecipientXml.empty()) RecipientXml = DefaultRecipientXml();
}

std::string TfrmBaseOpt::DefaultRecipientXml() const {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"" + UserId +
           "\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>";
}

// Reads at most 15 bytes into the zeroed buffer, so it stays terminated; a failed call or an empty
// name gives "Unknown".
std::string TfrmBaseOpt::LocalComputerName() {
    char buf[16] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "Unknown";
    return buf;
}

}  // namespace vel
