// The program identifier a form derives from the file name it was loaded from.
#include <gtest/gtest.h>

#include "forms/programs/frm_qmlk07.h"
#include "platform/ui/presenter.h"
#include "tests/support/temp_dir.h"

using namespace vel;

TEST(ProgramIdFromModule, DropsTheSuffixButKeepsSixCharacters) {
    veltest::ScopedEnv noClient("VEL_REGISTRY", "/nonexistent/registry.ini");
    ScriptedPresenter presenter;
    SetPresenter(&presenter);
    auto* form = CreateForm<TfrmQMLK07>(nullptr);
    const struct {
        const char* file;
        const char* id;
    } cases[] = {
        {"/opt/vel/QMLK07C.so", "QMLK07"},    // library: one suffix letter
        {"/opt/vel/QMLK07.so", "QMLK07"},     // six characters are kept whole
        {"/opt/vel/QMLK07C.DLL", "QMLK07"},   // extension compared without case
        {"/opt/vel/QMLK07CF.exe", "QMLK07"},  // program: two suffix letters
        {"/opt/vel/QMLK07.exe", "QMLK07"},
        {"/opt/vel/QMLK07F", "QMLK07"},       // no extension: a program
        {"/opt/vel/QMLKR10C.so", "QMLKR10"},  // longer identifiers keep all but the suffix
        {"/opt/v.el/QMLK07C.so", "QMLK07"},   // a dot in a directory is not the extension
        {"QMLK07C.so", "QMLK07"},             // no directory
        {"/opt/vel/QM7C.so", "QM7C  "},       // a short name is padded to six
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        form->ModuleFile = c.file;
        EXPECT_EQ(form->ProgramIdFromModule(), c.id);
    }
    FreeComponent(form);
    SetPresenter(nullptr);
}
