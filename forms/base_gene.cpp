/*
 * Provides the base option form that a host program, or a stand-alone run, drives through
 * automation. It registers its published fields, handlers and properties so the embedded form
 * resource can bind object and event names to members. A MessageHost adapter lets the owned
 * message service read the form's host objects and company data. Initialization runs in a fixed
 * order: SetModuleFile, then InitializeForm with the host parameters, then AttachHostServices,
 * then DeclareFields, which sets the program id and loads its title. After that, HostPush can
 * preset values and run the form, and ApplyRights can load user rights; a non-empty CompanyId
 * marks the form as already initialized.
 */
#include "forms/base_gene.h"

#include "controls/f2_button.h"

#include <strings.h>

#include <algorithm>

#include "platform/automation/dispatch.h"
#include "platform/system/inifile.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/application.h"
#include "controls/selection_panel_api.h"
#include "module/remote_names.h"
#include "platform/text/codepage.h"
#include "platform/ui/resource.h"

namespace vel {

// Each Field and Method entry binds a name used in the resource text below, such as "OnClick =
// btnOkClick", to a member. A name left out here cannot be bound from the resource. The
// EventGetters look handlers up again through MethodAddress, and std::any_cast throws
// std::bad_any_cast if the stored handler is not a TNotifyEvent.
VEL_DEFINE_FORM(TfrmBaseGene,
    b.Field("Panel1", &TfrmBaseGene::Panel1);
    b.Field("btnOk", &TfrmBaseGene::btnOk);
    b.Field("btnCancel", &TfrmBaseGene::btnCancel);
    b.Field("lblToday", &TfrmBaseGene::lblToday);
    b.Field("pgOption", &TfrmBaseGene::pgOption);
    b.Field("tsOption1", &TfrmBaseGene::tsOption1);
    b.Field("tsOption2", &TfrmBaseGene::tsOption2);
    b.Field("pnlCondition", &TfrmBaseGene::pnlCondition);
    b.Field("lstCondition", &TfrmBaseGene::lstCondition);
    b.Field("btnInsert", &TfrmBaseGene::btnInsert);
    b.Field("btnOpen", &TfrmBaseGene::btnOpen);
    b.Field("btnDelete", &TfrmBaseGene::btnDelete);
    b.Method<TNotifyEvent>("pgOptionChange", &TfrmBaseGene::pgOptionChange);
    b.Method<TTabChangingEvent>("pgOptionChanging", &TfrmBaseGene::pgOptionChanging);
    b.Method<TNotifyEvent>("tsOption2Show", &TfrmBaseGene::tsOption2Show);
    b.Field("edPrintDate", &TfrmBaseGene::edPrintDate);
    b.Field("btnPrintDate", &TfrmBaseGene::btnPrintDate);
    b.Method<TNotifyEvent>("FormCreate", &TfrmBaseGene::FormCreate);
    b.Method<TNotifyEvent>("FormShow", &TfrmBaseGene::FormShow);
    b.Method<TKeyEvent>("FormKeyDown", &TfrmBaseGene::FormKeyDown);
    b.Method<TKeyPressEvent>("FormKeyPress", &TfrmBaseGene::FormKeyPress);
    b.Method<TCloseEvent>("FormClose", &TfrmBaseGene::FormClose);
    b.Method<TNotifyEvent>("FormDestroy", &TfrmBaseGene::FormDestroy);
    b.Method<TNotifyEvent>("btnOkClick", &TfrmBaseGene::btnOkClick);
    b.Method<TNotifyEvent>("btnCancelClick", &TfrmBaseGene::btnCancelClick);
    b.Method<TNotifyEvent>("btnInsertClick", &TfrmBaseGene::btnInsertClick);
    b.Method<TNotifyEvent>("btnOpenClick", &TfrmBaseGene::btnOpenClick);
    b.Method<TNotifyEvent>("btnDeleteClick", &TfrmBaseGene::btnDeleteClick);
    b.Method<TLVEditedEvent>("lstConditionEdited", &TfrmBaseGene::lstConditionEdited);
    b.Method<TNotifyEvent>("lstConditionDblClick", &TfrmBaseGene::lstConditionDblClick);
    b.Method<TNotifyEvent>("ToolButton1Click", &TfrmBaseGene::ToolButton1Click);
    b.Method<TNotifyEvent>("ViewIconExecute", &TfrmBaseGene::ViewIconExecute);
    b.Method<TNotifyEvent>("ViewSmallIconExecute", &TfrmBaseGene::ViewSmallIconExecute);
    b.Method<TNotifyEvent>("ViewListExecute", &TfrmBaseGene::ViewListExecute);
    b.Method<TNotifyEvent>("ViewReportExecute", &TfrmBaseGene::ViewReportExecute);
    b.Method<TNotifyEvent>("DateFieldEnter", &TfrmBaseGene::DateFieldEnter);
    b.Method<TNotifyEvent>("DateFieldExit", &TfrmBaseGene::DateFieldExit);
    b.Method<TNotifyEvent>("RequiredExit", &TfrmBaseGene::RequiredExit);
    b.EventGetter<TNotifyEvent>("OnDateFieldEnter", [](TfrmBaseGene& f) { return std::any_cast<TNotifyEvent>(MethodAddress(f, "DateFieldEnter")); });
    b.EventGetter<TNotifyEvent>("OnDateFieldExit", [](TfrmBaseGene& f) { return std::any_cast<TNotifyEvent>(MethodAddress(f, "DateFieldExit")); });
    b.EventGetter<TNotifyEvent>("OnRequiredExit", [](TfrmBaseGene& f) { return std::any_cast<TNotifyEvent>(MethodAddress(f, "RequiredExit")); });
    b.Bool("WantLog", [](TfrmBaseGene& f) { return f.WantLog; }, [](TfrmBaseGene& f, bool v) { f.WantLog = v; });
    {
        // The parameter set as OK would pack it now ([E, T, V]; empty when packing refuses), for
        // hosts and tools that show what a run would send.
        PropInfo packed;
        // Published only for reading; the setter is never assigned.
        packed.name = "PackedParameters";
        packed.kind = PropKind::String;
        packed.readOnly = true;
        // BuildParameters runs again on every read, so reading the property repacks Parameters and
        // has the same effects as packing.
        packed.get = [](TPersistent& o) {
            // The cast is valid because this property is only registered on TfrmBaseGene's class
            // info.
            auto& form = static_cast<TfrmBaseGene&>(o);
            return form.BuildParameters() ? form.Parameters : Variant();
        };
        // Appended after the builder's entries to the class info that the macro provides as ci.
        ci->properties.push_back(std::move(packed));
    })

static FormResource kBaseGeneResource("TfrmBaseGene", R"(
inherited frmBaseGene: TfrmBaseGene
  Caption = 'frmBaseGene'
  Width = 509
  Height = 355
  Font.Height = -13
  Font.Name = '宋体'
  KeyPreview = True
  Position = poScreenCenter
  ActiveControl = pgOption
  OnClose = FormClose
  OnCreate = FormCreate
  OnShow = FormShow
  OnDestroy = FormDestroy
  OnKeyDown = FormKeyDown
  OnKeyPress = FormKeyPress
  object Panel1: TPanel
    Align = alBottom
    Height = 43
    BevelOuter = bvNone
    object btnOk: TBitBtn
      Left = 330
      Top = 9
      Caption = '确定'
      Hint = '确定'
      TabOrder = 0
      OnClick = btnOkClick
    end
    object btnCancel: TBitBtn
      Left = 418
      Top = 9
      Caption = '取消'
      Hint = '取消'
      Cancel = True
      ModalResult = 2
      TabOrder = 1
      OnClick = btnCancelClick
    end
  end
  object pnlCondition: TPanel
    Align = alLeft
    Width = 151
    BevelOuter = bvNone
    object lblCondition: TLabel
      Align = alTop
      Caption = ' 条件方案'
    end
    object ToolBar1: TToolBar
      Align = alTop
      Flat = True
      Images = ImageList1
      object btnInsert: TToolButton
        Caption = '保存(&S)'
        Hint = '保存'
        ImageIndex = 1
        OnClick = btnInsertClick
      end
      object btnOpen: TToolButton
        Caption = '开启(&O)'
        Hint = '开启'
        ImageIndex = 2
        OnClick = btnOpenClick
      end
      object btnDelete: TToolButton
        Caption = '删除(&D)'
        Hint = '删除'
        ImageIndex = 3
        OnClick = btnDeleteClick
      end
      object ToolButton1: TToolButton
        Caption = 'ViewIcon'
        DropdownMenu = mnList
        ImageIndex = 4
        Style = tbsDropDown
        OnClick = ToolButton1Click
      end
    end
    object lstCondition: TListView
      Align = alClient
      SortType = stText
      LargeImages = ImageList2
      SmallImages = ImageList1
      PopupMenu = muOperation
      OnEdited = lstConditionEdited
      OnDblClick = lstConditionDblClick
    end
  end
  object Splitter1: TSplitter
    Left = 151
  end
  object pgOption: TExtPageControl
    Align = alClient
    Hint = '请输入选项条件'
    OnChange = pgOptionChange
    OnChanging = pgOptionChanging
    object tsOption1: TTabSheet
      Caption = '基本选项'
    end
    object tsOption2: TTabSheet
      Caption = '系统选项'
      OnShow = tsOption2Show
      object lblToday: TDBLabel
        Left = 8
        Top = 12
        Caption = '制表日期'
        FocusControl = edPrintDate
        AutoAlign = True
        AutoCaption = True
        Gap = 4
        Pos = psLeft
      end
      object edPrintDate: TMaskEdit
        Left = 60
        Top = 8
        Width = 85
        Hint = '[F2]日期快手'
      end
      object btnPrintDate: TF2Button
        Hint = '日期快手'
        GlyphIndex = 9
        AutoAlign = True
        F2Control = edPrintDate
        Gap = 2
      end
    end
  end
  object ImageList1: TImageList
    Width = 18
    Height = 18
  end
  object ImageList2: TImageList
    Width = 24
    Height = 24
  end
  object muOperation: TPopupMenu
    object N2: TMenuItem
      Caption = '开启(&O)'
      OnClick = btnOpenClick
    end
    object N3: TMenuItem
      Caption = '删除(&D)'
      OnClick = btnDeleteClick
    end
  end
  object mnList: TPopupMenu
    object N7: TMenuItem
      Caption = '大型图标(&G)'
      Checked = True
      RadioItem = True
      OnClick = ViewIconExecute
    end
    object N8: TMenuItem
      Caption = '小型图标(&M)'
      RadioItem = True
      OnClick = ViewSmallIconExecute
    end
    object N9: TMenuItem
      Caption = '清单(&L)'
      RadioItem = True
      OnClick = ViewListExecute
    end
    object N10: TMenuItem
      Caption = '详细信息(&D)'
      RadioItem = True
      OnClick = ViewReportExecute
    end
  end
end
)");

// The message service reaches the host and the form through this.
class TfrmBaseGene::MessageHost : public IMessageHost {
public:
    // The form owns this adapter through messageHost_, so the reference never outlives the form.
    explicit MessageHost(TfrmBaseGene& form) : form_(form) {}
    // Each getter reads the form's member at call time, so services attached or cleared later are
    // seen without re-registering.
    Variant HostApplication() override { return form_.HostApp; }
    Variant CounterObject() override { return form_.CounterService; }
    Variant ValidatorObject() override { return form_.ValidatorService; }
    std::string HostCompanyId() override { return form_.CompanyId; }
    std::string HostCompanyDb() override { return form_.CompanyDb; }
    TCodeConverter* Converter() override { return form_.VelConverter; }
    bool FormTextsConverted() override { return form_.TextsConverted(); }
    // True only while the cancel button exists and holds the focus; a null button gives false
    // before any comparison.
    bool CancelIsActive() override {
        return form_.btnCancel && form_.ActiveControl() == form_.btnCancel;
    }
    TCustomForm& HostForm() override { return form_; }
    void SetWantLog(bool value) override { form_.WantLog = value; }

private:
    TfrmBaseGene& form_;
};

// messages_ receives *messageHost_, so messageHost_ must already be built. Members are initialized
// in declaration order, not in the order of this list.
TfrmBaseGene::TfrmBaseGene(TComponent* owner)
    : TVelForm(owner), messageHost_(std::make_unique<MessageHost>(*this)),
      messages_(std::make_unique<TMessageService>(*messageHost_)) {}

// Defaulted here, where MessageHost is a complete type, because destroying its unique_ptr needs
// the full definition.
TfrmBaseGene::~TfrmBaseGene() = default;

void TfrmBaseGene::FormCreate(TComponent* sender) {
    // The base handler runs first; the steps below override what it sets.
    TVelForm::FormCreate(sender);
    // A Big5 machine writes dates the way its locale does.
    if (SystemCodePage() == "950") SetDateSeparator(LocaleDateSeparator());
    // Condition hints are long: they stay up until the pointer leaves.
    Application().HintHidePause = 500000;
    // A fixed stamp string.
    VersionStamp = "870401-0.00.00";
    // The message service moves the focus back to this form after reporting an error.
    messages_->SetErrorFocusControl(this);
    ConvertDataSetLabels();
    // Clearing CompanyId reopens InitializeForm, which refuses to run while CompanyId is
    // non-empty.
    CompanyId.clear();
    ProgramId.clear();
    ProgramName.clear();
    // Interactive by default; HostPush recomputes it from the pushed mode.
    Interactive = true;
}

void TfrmBaseGene::FormShow(TComponent* sender) {
    TVelForm::FormShow(sender);
    // The caption has the form Title[TitleSuffix]; for example, Title "Stock" and suffix "A1" give
    // "Stock[A1]".
    SetCaption(Title + "[" + TitleSuffix + "]");
    // Selects the first page and calls the change handler directly, so the focus lands on that
    // page's first control whatever page was active before.
    if (pgOption && pgOption->PageCount() > 0) {
        pgOption->SetActivePageIndex(0);
        pgOptionChange(pgOption);
    }
    // Texts are converted before the column captions are built, so the captions below are not
    // converted here.
    ConvertTexts();
    if (lstCondition) {
        // Columns are cleared first, so a second show does not stack duplicate columns.
        lstCondition->Columns().clear();
        std::string name = LangText("TfrmBaseGene", "sProjectName", CN("方案名称"));
        std::string created = LangText("TfrmBaseGene", "sCreateTime", CN("创建时间"));
        // The width is 7 pixels per byte plus 12, so a 12-byte caption gives 96 pixels. size()
        // counts bytes, not characters.
        lstCondition->AddColumn(name, static_cast<int>(name.size()) * 7 + 12).alignment = TAlignment::taRightJustify;
        lstCondition->AddColumn(created, static_cast<int>(created.size()) * 7 + 12);
    }
    try {
        // The scheme list is filled last, once the columns exist.
        RefreshSchemeList();
    } catch (const std::exception& e) {
        // The toolkit would show it; the form stays usable without its scheme list.
        Messages().ShowMessageDialog(e.what(), TMsgDlgType::mtError, mbOK);
    }
}

void TfrmBaseGene::pgOptionChange(TComponent*) {
    // Does nothing when there is no page control or no active page.
    TTabSheet* page = pgOption ? pgOption->ActivePage() : nullptr;
    if (!page) return;
    // The enabled windowed control with the lowest tab order; a disabled one passes on.
    for (TWinControl* c : page->TabOrderList()) {
        // Only direct children of the page count; controls nested inside panels are skipped at
        // this level.
        if (c->Parent() != page) continue;
        if (!c->Enabled() || !c->Visible()) continue;
        TWinControl* target = c;
        // For a selection panel, the focus goes to its begin edit in range mode and to its list
        // control otherwise.
        if (auto* panel = dynamic_cast<ISelectionPanel*>(c))
            target = panel->IsRangeMode() ? panel->BeginEdit() : panel->ListControl();
        // The loop stops at the first enabled, visible child even when focusing is impossible or
        // the form is not showing. Later controls are never tried.
        if (target && target->CanFocus() && Showing()) target->SetFocus();
        return;
    }
}

// Runs the active control's exit check with dialogs silenced, so leaving a page reports nothing
// but is refused when the check set CheckFailed.
void TfrmBaseGene::pgOptionChanging(TComponent*, bool& allow) {
    messages_->SuppressDialogs = true;
    FireExitHandler(ActiveControl());
    messages_->SuppressDialogs = false;
    allow = !CheckFailed;
}

void TfrmBaseGene::tsOption2Show(TComponent*) {
    // SystemPageLaid latches, so the system page is laid out only on its first show.
    if (SystemPageLaid) return;
    SystemPageLaid = true;
    ArrangeLayout();
}

void TfrmBaseGene::ArrangeLayout() {
    if (tsOption2) {
        // The page takes the form's font, then has its size forced to 9.
        tsOption2->Font().Assign(Font());
        tsOption2->Font().SetSize(9);
    }
    // Sets the minimum form size of 315 by 110, so the system page controls fit.
    if (Height() < 110) SetHeight(110);
    if (Width() < 315) SetWidth(315);
    // These bounds repeat the resource positions: the label at 8,12 and the edit at 60,8 with
    // width 85.
    if (lblToday) lblToday->SetBounds(8, 12, lblToday->Width(), lblToday->Height());
    if (edPrintDate) edPrintDate->SetBounds(60, 8, 85, edPrintDate->Height());
    // The button aligns to its F2Control, edPrintDate, so it must follow the edit's placement.
    if (btnPrintDate) btnPrintDate->AlignToControl();
}

bool TfrmBaseGene::MovePage(bool forward) {
    if (!pgOption) return false;
    int before = pgOption->ActivePageIndex();
    pgOption->SelectNextPage(forward);
    // Reports whether the page actually changed. With a single page, or when SelectNextPage leaves
    // the index unchanged, it gives false.
    return pgOption->ActivePageIndex() != before;
}

void TfrmBaseGene::ShowPageOf(TControl* control) {
    // Walks up the parents and stops at the first tab sheet. A sheet owned by another page control
    // ends the walk without changing pages, even if pgOption lies further up.
    for (TControl* c = control; c; c = c->Parent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(c)) {
            if (pgOption && sheet->PageControl() == pgOption) pgOption->SetActivePage(sheet);
            return;
        }
}

// caFree frees the form when it closes rather than hiding it.
void TfrmBaseGene::FormClose(TComponent*, TCloseAction& action) { action = TCloseAction::caFree; }

void TfrmBaseGene::FormDestroy(TComponent*) {
    // The application server is disconnected before the automation references below are released
    // by assigning empty Variants.
    DisconnectAppServer();
    CounterService = Variant();
    ValidatorService = Variant();
    LookupService = Variant();
    HostApp = Variant();
}

// Close() goes through FormClose, so cancelling also frees the form.
void TfrmBaseGene::btnCancelClick(TComponent*) { Close(); }

// Posting WM_CLOSE queues the close, so the current handler, such as InitializeForm, finishes
// before the form closes.
void TfrmBaseGene::PostCloseRequest() { Application().PostMessage(Handle(), WM_CLOSE); }

static bool HasLibraryExtension(const std::string& path) {
    // The dot must come after the last '/'. For example, "/a.b/prog" has no extension, and
    // "QMLK07.SO" matches because the comparison ignores case.
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot);
    return strcasecmp(ext.c_str(), ".dll") == 0 || strcasecmp(ext.c_str(), ".so") == 0;
}

bool TfrmBaseGene::IsLibraryModule() const { return HasLibraryExtension(ModuleFile); }

std::string TfrmBaseGene::ProgramIdFromModule() const {
    // Takes the part after the last '/', then strips everything from the last dot onward.
    std::string name = ModuleFile.substr(ModuleFile.rfind('/') == std::string::npos ? 0 : ModuleFile.rfind('/') + 1);
    if (size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    // The suffix letters are dropped, but never into the first six characters: "QMLK07.so" is
    // program QMLK07 as much as "QMLK07C.so" is.
    size_t cut = IsLibraryModule() ? 1 : 2;
    // Drops cut characters but keeps at least min(size, 6). For a library, "QMLK07C" becomes
    // max(6, 6) = "QMLK07", and "QMLK07" stays as max(5, 6) = "QMLK07".
    name.resize(std::max(name.size() > cut ? name.size() - cut : 0, std::min<size_t>(name.size(), 6)));
    // Short names are padded with spaces to six characters; for example, library "ABC" keeps
    // max(2, 3) = 3 characters and becomes "ABC   ".
    if (name.size() < 6) name = (name + "      ").substr(0, 6);
    return name;
}

void TfrmBaseGene::SetModuleFile(const std::string& path) {
    ModuleFile = path;
    // A module that is not a library initializes itself at once with a fixed user code and
    // kStandAloneCompany as both company and database.
    if (!IsLibraryModule()) InitializeForm(Variant::Of({Variant("796"), Variant(kStandAloneCompany), Variant(kStandAloneCompany)}));
}

void TfrmBaseGene::SetConditionCount(int count) {
    // Adds BaseConditionCount unless ConditionCount already exceeds it. With base 1 and count 0,
    // SetConditionCount(0) gives 1; if ConditionCount is 3, SetConditionCount(2) gives 2.
    ConditionCount = count + (BaseConditionCount < ConditionCount ? 0 : BaseConditionCount);
}

void TfrmBaseGene::ApplyRights(const Variant& rights) {
    RightsRecord = rights;
    // Every rights field and flag input is cleared first, so a malformed record leaves empty
    // rights rather than stale ones.
    for (auto& t : RightsText) t.clear();
    RightsFields[0].clear();
    RightsFields[1].clear();
    try {
        if (rights.IsArray() && rights.DimCount() == 1) {
            auto element = [&rights](int i) {
                // An index outside the bounds reads as an empty Variant, so a short record leaves
                // the later fields empty.
                return i >= rights.LowBound() && i <= rights.HighBound() ? rights[i] : Variant();
            };
            // Element 1: six comma-separated fields.
            std::string list = element(1).IsArray() ? "" : element(1).ToString();
            size_t start = 0;
            // Each field runs up to the next comma, so "A,Y,N" gives A, Y, N and then three empty
            // fields. Text after a sixth comma is ignored.
            for (int i = 0; i < 6; ++i) {
                size_t comma = list.find(',', start);
                RightsText[i] = start <= list.size() ? list.substr(start, comma == std::string::npos ? std::string::npos : comma - start) : "";
                // After the last comma, start moves past the end, so each remaining field becomes
                // empty.
                if (comma == std::string::npos) start = list.size() + 1;
                else start = comma + 1;
            }
            RightsFields[0] = element(2).IsArray() ? "" : element(2).ToString();
            RightsFields[1] = element(3).IsArray() ? "" : element(3).ToString();
        }
    } catch (const std::exception& e) {
        // A conversion error is reported, and the flags below are still derived from whatever was
        // parsed before it.
        ReportRawError(e.what());
    }
    // Only an exact "Y" sets these flags; "y" or "Yes" leaves them false.
    RightsFlag2 = RightsText[1] == "Y";
    RightsFlag3 = RightsText[2] == "Y";
    // A missing character counts as "N".
    const std::string& f4 = RightsText[3];
    // Reads the seventh and eighth characters of the fourth field. "YYYYYYN" gives columns false
    // and rows false, because the eighth character is missing.
    LookupFlagColumns = f4.size() >= 7 && f4[6] != 'N';
    LookupFlagRows = f4.size() >= 8 && f4[7] != 'N';
    // Runs after the flags are set, because both calls follow from them.
    BuildLookupRightsText();
    AfterRightsLoaded();
}

void TfrmBaseGene::SetProgramId(const std::string& id) {
    ProgramId = id;
    // The id is uppercased before it names the server object and looks up the program info.
    for (auto& c : ProgramId) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ServerObjectName = ProgramId + remote::kProgramServerSuffix;
    // Title and ProgramName both take the name the message service loads for this id.
    Title = ProgramName = messages_->LoadProgramInfo(ProgramId);
}

void TfrmBaseGene::DeclareFields() {
    // Sets base defaults; the program id comes from the module file name.
    SetDateFields("edPrintDate");
    ReportKind = "R";
    EnvCount = 9;
    ServiceFlags = 0;
    SetProgramId(ProgramIdFromModule());
    SetConditionCount(0);
}

void TfrmBaseGene::AttachHostServices() {
    // The colour snapshot is retaken from scratch on each attach.
    ColourSnapshot.Clear();
    SnapshotColours(*this);
    auto fetch = [this](const char* method) {
        try {
            // Calls the host only when it is an automation object; any failure yields an empty
            // Variant.
            return HostApp.IsDispatch() ? HostApp.Call(method) : Variant();
        } catch (const std::exception&) {
            return Variant();  // a missing service stays empty; callers test before use
        }
    };
    // A stand-alone program has no host to hand it the application object: it makes one.
    if (!IsLibraryModule() && !HostApp.IsDispatch()) {
        try {
            HostApp = CreateOleObject(remote::kStandAloneHostClass);
        } catch (const std::exception&) {
            // A failed creation leaves HostApp empty, so every fetch below returns an empty
            // Variant.
            HostApp = Variant();
        }
    }
    CounterService = fetch(remote::kComCounter);
    GetSystemSetting("");
    TitleSuffix = GetSystemSetting("Vel002");
    // The user's date style, before the fields that follow it are declared and hooked.
    GetDateTypeCode();
    GetDateSeparator();
    ValidatorService = fetch(remote::kComValidator);
    // DeclareFields runs before the lookup fetch, so the ServiceFlags it sets decide whether that
    // service is fetched.
    DeclareFields();
    if (ServiceFlags & 4) LookupService = fetch(remote::kComF2Window);
}

bool TfrmBaseGene::InitializeForm(const Variant& params) {
    // A second call after a successful one returns false without touching anything.
    if (!CompanyId.empty()) return false;
    try {
        CounterService = ValidatorService = LookupService = Variant();
        BaseConditionCount = 1;
        messages_->MessageCodeList.clear();
        messages_->MessageTextList.clear();
        if (edPrintDate) edPrintDate->SetMaskedText("");
        PushedPayload = Variant::Null();
        PushByName = true;
        AutoRun = false;
        // Host parameters are [user, company, database, host window, host value]. The window
        // defaults to 0 when element 3 is missing.
        if (!params.IsArray()) throw Exception("The host parameters are not an array");
        int64_t high = params.HighBound();
        HostWindow = high >= 3 ? params[3].ToInt() : 0;
        if (high >= 4) {
            HostValue = params[4];
        } else {
            // Without element 4, a message is reported and a close is posted, but initialization
            // still continues.
            ReportMessage("E;000038");
            PostCloseRequest();
        }
        Hide();
        UserId = params[0].ToString();
        CompanyId = params[1].ToString();
        CompanyDb = params[2].ToString();
        AttachHostServices();
        // Characters 3 to 5 of the form name must match the first three of ProgramId, ignoring
        // case; for example, name "frmQML..." matches id "QMLK07". A mismatch posts a close but
        // still returns true.
        std::string formPart = Name().size() >= 6 ? Name().substr(3, 3) : "";
        if (!SameText(formPart, ProgramId.substr(0, 3))) {
            ReportMessage("E;000036");
            PostCloseRequest();
            return true;
        }
        // Only a failed server connection returns false after the company data is set. Because
        // CompanyId is set by then, later calls are refused.
        if (!ConnectAppServer()) {
            PostCloseRequest();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Any exception is reported raw and turns into false.
        ReportRawError(e.what());
        return false;
    }
}

bool TfrmBaseGene::CheckPushedNames(const Variant& names) {
    bool ok = true;
    for (int64_t i = names.LowBound(); i <= names.HighBound(); ++i) {
        // An element is either a name or an array whose second element is the name.
        std::string name = names[i].IsArray() ? names[i][names[i].LowBound() + 1].ToString() : names[i].ToString();
        TComponent* c = FindComponent(name);
        bool holdsValue = c && (c->InheritsFrom("TSelectPanel") || c->InheritsFrom("TCustomComboBox") ||
                                IsPublishedProp(*c, "ItemIndex") || IsPublishedProp(*c, "Checked") ||
                                IsPublishedProp(*c, "Text") || IsPublishedProp(*c, "Lines"));
        // A missing or valueless component makes the result false, but the loop goes on. A single
        // warning is reported after it; an empty names array gives true.
        if (!holdsValue) ok = false;
    }
    if (!ok) ReportMessage("W;000014");
    return ok;
}

void TfrmBaseGene::HostPush(const Variant& pushed) {
    const Variant& payload = pushed[1];
    // The payload is kept even when it is not usable, so callers can inspect what was pushed.
    PushedPayload = payload;
    if (payload.IsEmpty() || payload.IsNull() || !payload.IsArray()) return;
    int mode = payload[payload.LowBound()].ToInt();
    bool mode0 = mode == 0;
    // The payload is [mode, [byName, data]]; modes 0 and 1 are interactive.
    Interactive = mode == 0 || mode == 1;
    AutoRun = false;
    bool ok = false;
    int64_t low = payload.LowBound();
    if (payload.HighBound() >= low + 1 && payload[low + 1].IsArray() && payload[low + 1].HighBound() >= payload[low + 1].LowBound()) {
        const Variant& inner = payload[low + 1];
        PushByName = inner[inner.LowBound()].ToBool();
        if (inner.HighBound() >= inner.LowBound() + 1) {
            const Variant& d = inner[inner.LowBound() + 1];
            if (d.IsArray()) {
                // By name, only the names in the first element of d are checked. By position, the
                // values are applied directly.
                ok = PushByName ? CheckPushedNames(d[d.LowBound()]) : ApplyPositionalValues(d);
                AutoRun = ok && !mode0;
            }
        }
    }
    // Conversion happens only once per form, on the first push that finds the texts unconverted.
    if (!TextsConverted()) {
        ConvertTexts();
        // A Big5 machine shows the title in Big5; a stand-alone run says it is one.
        if (SystemCodePage() == "950" && VelConverter) {
            Title = VelConverter->GBToBig5Text(Title);
            if (!IsLibraryModule()) Title += LangText("TfrmBaseGene", "sExeVer", CN("[您现在运行的是Exe版本!]"));
            SetCaption(Title + "[" + TitleSuffix + "]");
        }
    }
    // Mode 3 or higher with valid data goes to RunByHostMode without clicking OK. Mode 1 with
    // valid data clicks OK, and mode 0 never does.
    if (mode > 2 && ok) RunByHostMode(mode);
    else if (AutoRun && btnOk) btnOk->Click();
}

int TfrmBaseGene::GetDateTypeCode() {
    // The value is cached so later code can read CachedDateType without asking the service again.
    CachedDateType = messages_->GetDateTypeCode();
    return CachedDateType;
}

std::string TfrmBaseGene::GetDateSeparator() {
    // Cached in CachedDateSeparator in the same way.
    CachedDateSeparator = messages_->GetDateSeparator();
    return CachedDateSeparator;
}

}  // namespace vel
