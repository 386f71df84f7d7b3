#pragma once
// The contract between the generic form and a program's viewer library (PROGRAM + "S.so"):
// the library's export GetSvrController hands out a controller whose third and fourth virtual
// operations the form calls. The slot order is fixed; a viewer built by anyone else keeps it.
#include <string>

#include "platform/variant/variant.h"

class TDLLBaseSvrController {
public:
    // Slots 1 and 2 are the viewer's own; the form never calls them.
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    // Slot 3: the error text the viewer has gathered, fetched after every run.
    virtual void GetErrorText(std::u16string& text) = 0;
    // Slot 4: one run. The parameters are a variant array, 12 elements for every report kind
    // but "B" and 7 for "B". A failure is thrown as the platform's exception.
    virtual void Execute(const vel::Variant& params) = 0;

    virtual ~TDLLBaseSvrController() = default;
};

// The viewer library's export: a new controller, freed by the caller with delete.
extern "C" TDLLBaseSvrController* GetSvrController();
using GetSvrControllerFn = TDLLBaseSvrController* (*)();
