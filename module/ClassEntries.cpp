// The module's one class: the add-in object, with its registration and its creators.
#include "module/AddInApp.h"
#include "module/ClassTable.h"
#include "module/Registration.h"

const CLSID CLSID_SEAddin = {0x8298E24A, 0xF153, 0x49E7, {0x89, 0x19, 0xA9, 0xE9, 0x4F, 0xC9, 0xDE, 0x7F}};

namespace {

ClassEntry g_classTable[] = {
    {&CLSID_SEAddin, RunRegistrationScript, CreateClassFactory, CreateAddInObject, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

ClassEntry* ClassTable()
{
    return g_classTable;
}
