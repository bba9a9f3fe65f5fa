// The boundary of everything the host or COM calls in the module: its COM methods, its command
// handlers and its DLL exports. Each is one GuardEntry: it makes the module's framework state
// current where that is wanted, then turns every failure into what its caller understands, as a
// report says (ReportToCaller here; the host's and the user's in product/EntryReports.h). No
// exception ever leaves an entry. Methods that can neither throw nor need the module's resources
// (IUnknown, IClassFactory, InterfaceSupportsErrorInfo) go without one.
#pragma once

#include <windows.h>

#include <exception>
#include <new>
#include <optional>

#include "afx/ModuleState.h"
#include "com/ComError.h"

// Whose framework module state is current while an entry runs: the add-in module's own (its
// resources, its instance handle), or whatever the caller had current. Not the framework's
// module state itself (afx/ModuleState.h), which ModuleStateGuard switches.
enum class CurrentModule { Caller, AddIn };

// A DLL export: a COM error becomes its HRESULT, a lack of memory E_OUTOFMEMORY, anything else
// E_UNEXPECTED, without error information, which registration tools and the COM runtime do not
// read.
struct ReportToCaller {
    HRESULT ComFailure(const ComError& error) const noexcept { return error.Result(); }
    HRESULT OutOfMemory() const noexcept { return E_OUTOFMEMORY; }
    HRESULT Unexpected(const char*) const noexcept { return E_UNEXPECTED; }
};

// Runs `body` in the module state `state` asks for (the previous one comes back on every way out)
// and answers what `report` makes of a failure in place of the body's result.
template <class Report, class Body>
auto GuardEntry(CurrentModule state, const Report& report, Body&& body) noexcept -> decltype(body())
{
    std::optional<ModuleStateGuard> moduleState;
    if (state == CurrentModule::AddIn)
        moduleState.emplace();
    try {
        return body();
    } catch (const ComError& error) {
        return report.ComFailure(error);
    } catch (const std::bad_alloc&) {
        return report.OutOfMemory();
    } catch (const std::exception& error) {
        return report.Unexpected(error.what());
    } catch (...) {
        return report.Unexpected(nullptr);
    }
}

// The add-in module's state for one step that reads its resources or shows its windows, whoever
// calls it (an entry that keeps the caller's state, a test).
template <class Body>
auto InAddInModuleState(Body&& body) -> decltype(body())
{
    ModuleStateGuard moduleState;
    return body();
}
