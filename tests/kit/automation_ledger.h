// Keeps account of the OLE automation values that chosen modules make and free: BSTRs, VARIANTs
// and SAFEARRAYs, through their imports of the allocation and free functions.
//
//   test_kit::AutomationLedger ledger;                  // one at a time
//   ledger.Watch(GetModuleHandleA(nullptr));           // the host's side
//   ledger.Watch(addInModule);                         // the add-in's side
//   ... run the session ...
//   EXPECT_EQ(ledger.LiveCount(), 0u) << ledger.Report();
//
// A BSTR counts from the watched allocation that made it (or the VariantCopy / VariantChangeType
// that made it into a watched VARIANT) until a watched SysFreeString, or a watched VariantClear of
// a VARIANT holding it, frees it; so a string one side makes and the other frees balances. A
// VARIANT counts from a watched VariantInit until a watched VariantClear of the same address; a
// SAFEARRAY from a watched SafeArrayCreate* until a watched SafeArrayDestroy. Frees of values the
// ledger never saw (made inside the system's libraries) are ignored.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <set>
#include <string>

#include "tests/kit/import_recorder.h"

namespace test_kit {

// What the watched modules hold alive.
struct AutomationAccounts {
    AutomationAccounts();
    AutomationAccounts(const AutomationAccounts&) = delete;
    AutomationAccounts& operator=(const AutomationAccounts&) = delete;
    ~AutomationAccounts();

    CRITICAL_SECTION lock;
    std::set<BSTR> bstrs;
    std::set<VARIANT*> variants;
    std::set<SAFEARRAY*> arrays;
};

class AutomationLedger {
public:
    AutomationLedger();
    // Going, it puts the system's functions back into every watched module that is still loaded.

    // Intercepts the module's imports of the automation functions; false when it imports none.
    bool Watch(HMODULE module);

    std::size_t LiveBstrs() const;
    std::size_t LiveVariants() const;
    std::size_t LiveSafeArrays() const;
    std::size_t LiveCount() const { return LiveBstrs() + LiveVariants() + LiveSafeArrays(); }
    // "2 BSTRs ("C:\t.stl", "20.00"), 0 VARIANTs, 0 SAFEARRAYs"
    std::string Report() const;

private:
    ImportRecorder<AutomationAccounts> m_recorder;
};

}  // namespace test_kit
