/*
 * Finds a module's import address table entry for one named function by walking its PE import
 * descriptors, and swaps the pointer in it while the page is made writable. ImportedAddress reads
 * the entry, and InterceptImport swaps it once. ImportInterception swaps it on construction and
 * swaps the saved original back on destruction, if the module and the entry are still the ones it
 * set.
 */
#include "tests/kit/import_hook.h"

#include <cstring>

namespace test_kit {

namespace {

bool SameDllName(const char* imported, const char* wanted)
{
    if (lstrcmpiA(imported, wanted) == 0)
        return true;
    // "shell32" names "shell32.dll".
    std::size_t length = std::strlen(wanted);
    // With imported "SHELL32.dll" and wanted "shell32", the first 7 characters match without case
    // and the rest, ".dll", matches too; wanted "shell" fails since "32.dll" remains.
    return _strnicmp(imported, wanted, length) == 0 && lstrcmpiA(imported + length, ".dll") == 0;
}

// The import address table slot of the function, or null.
void** FindImportSlot(HMODULE module, const char* dllName, const char* functionName)
{
    // Null arguments find nothing.
    if (!module || !dllName || !functionName)
        return nullptr;
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    // A base without the DOS and PE signatures gives null.
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return nullptr;
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module with no import directory imports nothing.
    if (imports.VirtualAddress == 0)
        return nullptr;

    for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (!SameDllName(reinterpret_cast<const char*>(base + descriptor->Name), dllName))
            continue;
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        if (descriptor->OriginalFirstThunk == 0) {
            // No name table (a bound import): recognise the entry by the address the loader put in it.
            HMODULE dll = GetModuleHandleA(dllName);
            FARPROC target = dll ? GetProcAddress(dll, functionName) : nullptr;
            for (; target && slots->u1.Function != 0; ++slots)
                if (slots->u1.Function == reinterpret_cast<ULONG_PTR>(target))
                    return reinterpret_cast<void**>(&slots->u1.Function);
            continue;
        }
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        // The name table and the slots run in parallel, so the index of the matching name is the
        // index of its slot.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // Entries imported by ordinal carry no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), functionName) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

void* Exchange(void** slot, void* value)
{
    DWORD protection = 0;
    // The table may lie in read-only pages; if they cannot be made writable, null tells the caller
    // nothing changed.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
        return nullptr;
    void* previous = *slot;
    *slot = value;
    // The earlier protection is put back, whatever it was.
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return previous;
}

}  // namespace

void* ImportedAddress(HMODULE module, const char* dllName, const char* functionName)
{
    void** slot = FindImportSlot(module, dllName, functionName);
    return slot ? *slot : nullptr;
}

void* InterceptImport(HMODULE module, const char* dllName, const char* functionName, void* replacement)
{
    void** slot = FindImportSlot(module, dllName, functionName);
    // Null when there is no slot or the page could not be made writable.
    return slot ? Exchange(slot, replacement) : nullptr;
}

ImportInterception::ImportInterception(HMODULE module, const char* dllName, const char* functionName, void* replacement)
    : m_module(module), m_replacement(replacement), m_slot(FindImportSlot(module, dllName, functionName))
{
    // m_original stays null when there is no slot or the swap failed, and Active then reports
    // false.
    if (m_slot)
        m_original = Exchange(m_slot, replacement);
}

ImportInterception::~ImportInterception()
{
    // Restores only what this object put in; a null original means nothing was changed.
    if (m_original && EntryStillOurs())
        Exchange(m_slot, m_original);
}

bool ImportInterception::EntryStillOurs() const noexcept
{
    HMODULE holder = nullptr;
    // Asking which module holds the slot's address shows whether the same module is still mapped
    // there. The entry must also still hold this replacement, or writing would undo whatever
    // replaced it since.
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(m_slot), &holder) &&
           holder == m_module && *m_slot == m_replacement;
}

}  // namespace test_kit
