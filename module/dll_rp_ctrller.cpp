/*
 * Implements the library's controller around one condition form. A load-time constructor makes
 * DLLControllerClass build a TDLLRPCtrller. Initialize creates the form from frmBaseGeneClass on
 * its first call and puts the controller's show, hide and destroy hooks in front of the form's own
 * handlers. The other methods pass host requests to the form. Form is the state they share: each
 * method checks it for null, and FormDestroyHook copies the form's result and then clears it, so a
 * form destroyed elsewhere leaves no dangling pointer.
 */
#include "module/dll_rp_ctrller.h"

#include "platform/system/dynlib.h"
#include "platform/text/codepage.h"

using vel::Variant;

// Null until RegisterControllerClass runs when the library is loaded; after that it builds a new
// TDLLRPCtrller on each call.
ControllerClass DLLControllerClass = nullptr;
// Nothing in this file assigns it; Initialize throws NotAssignedError while it is still null.
const vel::ClassInfo* frmBaseGeneClass = nullptr;

std::string NotAssignedError(const char* variable) {
    return std::string("Vel DLL Internal Error :\r") + "Not Assign \"" + variable + "\" varible";
}

// Unit initialisation: this controller class serves the library.
__attribute__((constructor(200))) static void RegisterControllerClass() {
    DLLControllerClass = [] { return static_cast<TDLLBaseController*>(new TDLLRPCtrller); };
}

void TDLLRPCtrller::GetVersionStamp(std::u16string& stamp) {
    // The form's byte-string stamp is converted with the system code page; with no form, the
    // caller's stamp is left unchanged.
    if (Form) stamp = vel::CodePageToWide(Form->VersionStamp, vel::SystemCodePage());
}

// Answers -1 for a visible form, and 0 for a hidden form or no form.
int32_t TDLLRPCtrller::GetVisible() { return Form && Form->Visible() ? -1 : 0; }

void TDLLRPCtrller::SetVisible(int16_t visible) {
    if (!Form) return;
    if (visible != 0) {
        // A minimised form is set back to normal first, so a request to show it also brings it out
        // of the minimised state.
        if (Form->WindowState() == vel::TWindowState::wsMinimized) Form->SetWindowState(vel::TWindowState::wsNormal);
        Form->Show();
    } else {
        Form->Hide();
    }
}

int32_t TDLLRPCtrller::GetHandle() { return Form ? Form->Handle() : 0; }

int32_t TDLLRPCtrller::Initialize(const Variant& params) {
    int32_t result = -1;
    // InitializeForm is given this local copy, not the caller's reference.
    const Variant copy = params;
    if (!Form) {
        if (!frmBaseGeneClass) throw vel::Exception(NotAssignedError("frmBaseGeneClass"));
        vel::TComponent* created = frmBaseGeneClass->create(nullptr);
        Form = dynamic_cast<vel::TfrmBaseGene*>(created);
        // The dynamic_cast gives null for a component that is not a TfrmBaseGene; that component
        // is freed before the throw so it does not leak.
        if (!Form) {
            vel::FreeComponent(created);
            throw vel::Exception("The registered form class is not a condition form");
        }
        Form->SetModuleFile(LibraryFileName());
        Form->HostApp = HostApp;
        NotifyCreated();
    }
    // Hook each event once: saving our own hook as the form's handler would make showing recurse
    // without end and send every notification twice on a repeated call.
    auto hook = [this](vel::TNotifyEvent& event, vel::TNotifyEvent& saved, const char* name,
                       void (TDLLRPCtrller::*operation)(vel::TComponent*)) {
        // Built from a fixed name and this controller, so a hook set by an earlier Initialize call
        // compares equal and is not saved as the handler to chain to.
        vel::TNotifyEvent ours(name, this, [this, operation](vel::TComponent* s) { (this->*operation)(s); });
        if (event == ours) return;
        saved = event;
        event = ours;
    };
    hook(Form->OnShow, SavedOnShow, "FormShowHook", &TDLLRPCtrller::FormShowHook);
    hook(Form->OnHide, SavedOnHide, "FormHideHook", &TDLLRPCtrller::FormHideHook);
    hook(Form->OnDestroy, SavedOnDestroy, "FormDestroyHook", &TDLLRPCtrller::FormDestroyHook);
    // Returns 0 only when InitializeForm reports success; otherwise it returns -1.
    if (Form->InitializeForm(copy)) result = 0;
    return result;
}

std::string TDLLRPCtrller::LibraryFileName() const {
    // The address of a function in this library finds the loaded library's own file, not the host
    // executable. Longer paths are cut to 260 characters.
    std::string file = vel::ModuleFileName(reinterpret_cast<const void*>(&RegisterControllerClass));
    if (file.size() > 260) file.resize(260);
    return file;
}

int32_t TDLLRPCtrller::PushConditions(const Variant& payload) {
    int32_t result = -1;
    try {
        if (Form && !payload.IsNull() && payload.IsArray()) {
            // Passes on the element after the array's low bound, tagged true: for an array from 0
            // that is index 1. Any exception is swallowed and -1 is returned.
            Form->HostPush(Variant::Of({Variant(true), payload[payload.LowBound() + 1]}));
            result = 0;
        }
    } catch (...) {
    }
    return result;
}

int32_t TDLLRPCtrller::HostCommand(int32_t code, int32_t, const Variant& payload) {
    int32_t result = -1;
    try {
        // Only codes 5 and 9 are passed on, tagged false; the second parameter is ignored.
        if (Form && (code == 5 || code == 9)) {
            Form->HostPush(Variant::Of({Variant(false), payload}));
            result = 0;
        }
    } catch (...) {
    }
    return result;
}

Variant TDLLRPCtrller::ShowModal() {
    // With no form the answer is mrCancel, as if the user had cancelled.
    if (!Form) return Variant(vel::mrCancel);
    return Variant(Form->ShowModal());
}

void TDLLRPCtrller::FreeForm() {
    // A form that is already being destroyed is not freed a second time.
    if (Form && !Form->Destroying()) vel::FreeComponent(Form);
}

int32_t TDLLRPCtrller::GetInfo(Variant& info) {
    if (!Form) return -1;
    // Bounds 0 to 3: four elements, filled in the order the host reads them.
    Variant a = Variant::Array(0, 3);
    a[0] = Variant(Form->UserId);
    a[1] = Variant(Form->CompanyId);
    a[2] = Variant(Form->ProgramId);
    a[3] = Variant(Form->ProgramName);
    info = a;
    return 0;
}

bool TDLLRPCtrller::FormIsNil() { return Form == nullptr; }

void TDLLRPCtrller::FormShowHook(vel::TComponent* sender) {
    if (SavedOnShow) SavedOnShow(sender);
    TDLLBaseController::FormShowHook(sender);
}

void TDLLRPCtrller::FormHideHook(vel::TComponent* sender) {
    if (SavedOnHide) SavedOnHide(sender);
    TDLLBaseController::FormHideHook(sender);
}

void TDLLRPCtrller::FormDestroyHook(vel::TComponent* sender) {
    if (Form) {
        // The result is copied while the form still exists, so ResultCode and ResultData stay
        // readable after it is gone.
        ResultCode = Form->ResultCode;
        ResultData = Form->ResultData;
        if (SavedOnDestroy) SavedOnDestroy(sender);
        TDLLBaseController::FormDestroyHook(sender);
    }
    // Cleared in every case, so each later call sees no form.
    Form = nullptr;
}

TDLLRPCtrller::~TDLLRPCtrller() {
    if (Form) FreeForm();
}
