// The skeleton of the kit's recorders: it stands in for a list of functions that modules import
// and holds what the stand-ins record.
//
//   struct Opened { std::vector<std::string> files; };
//   HINSTANCE WINAPI RecordOpen(...) { ImportRecorder<Opened>::Live()->files.push_back(...); ... }
//
//   ImportRecorder<Opened> recorder({{"shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&RecordOpen)}});
//   recorder.Install(module);   // false: the module imports none of them
//   ... run the code under test; recorder.log().files ...
//
// A stand-in gets no context of its own, so the log is global: one recorder per log type at a
// time (a second one ends the program). The hooks are put back, in reverse order, before the log
// goes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <typeinfo>
#include <vector>

#include "tests/kit/import_hook.h"

namespace test_kit {

// The stand-in for the import of `function` from `dll` ("user32" or "USER32.dll", any case).
struct ImportHook {
    const char* dll;
    const char* function;
    void* replacement;
};

// The hooks of one list installed into any number of modules, put back on destruction.
class ImportHooks {
public:
    explicit ImportHooks(std::vector<ImportHook> hooks);
    ImportHooks(const ImportHooks&) = delete;
    ImportHooks& operator=(const ImportHooks&) = delete;
    ~ImportHooks() { Remove(); }

    // Hooks every function of the list that `module` imports; false when it imports none of them.
    bool Install(HMODULE module);
    void Remove() noexcept;

    bool Active() const noexcept { return !m_installed.empty(); }
    // The function the `hook`-th entry of the list replaced in the first module that imports it.
    void* Original(std::size_t hook) const noexcept;

private:
    struct Installed {
        std::size_t hook;
        std::unique_ptr<ImportInterception> interception;
    };
    std::vector<ImportHook> m_hooks;
    std::vector<Installed> m_installed;
};

// Ends the program when a second recorder of one log type would start.
void RefuseSecondRecorder(const char* logType);

template <class Log>
class ImportRecorder {
public:
    explicit ImportRecorder(std::vector<ImportHook> hooks) : m_hooks(std::move(hooks))
    {
        if (s_log)
            RefuseSecondRecorder(typeid(Log).name());
        s_log = new Log();
    }
    ImportRecorder(const ImportRecorder&) = delete;
    ImportRecorder& operator=(const ImportRecorder&) = delete;
    ~ImportRecorder()
    {
        m_hooks.Remove();
        delete s_log;
        s_log = nullptr;
    }

    bool Install(HMODULE module) { return m_hooks.Install(module); }
    bool Active() const noexcept { return m_hooks.Active(); }
    void* Original(std::size_t hook) const noexcept { return m_hooks.Original(hook); }

    Log& log() const noexcept { return *s_log; }
    // For the stand-ins: the live recorder's log, or null when there is none.
    static Log* Live() noexcept { return s_log; }

private:
    static inline Log* s_log = nullptr;
    ImportHooks m_hooks;
};

}  // namespace test_kit
