/*
 * Installs one ImportInterception per listed hook that a module imports. Each is kept with its
 * list index, so Original can answer by index and Remove can undo them last first.
 */
#include "tests/kit/import_recorder.h"

#include <cstdio>
#include <cstdlib>

namespace test_kit {

ImportHooks::ImportHooks(std::vector<ImportHook> hooks) : m_hooks(std::move(hooks)) {}

bool ImportHooks::Install(HMODULE module)
{
    bool any = false;
    m_installed.reserve(m_installed.size() + m_hooks.size());
    for (std::size_t hook = 0; hook < m_hooks.size(); ++hook) {
        auto interception = std::make_unique<ImportInterception>(module, m_hooks[hook].dll, m_hooks[hook].function,
                                                                 m_hooks[hook].replacement);
        // A function the module does not import is skipped, not treated as an error.
        if (!interception->Active())
            continue;
        m_installed.push_back({hook, std::move(interception)});
        any = true;
    }
    return any;
}

void ImportHooks::Remove() noexcept
{
    // Popping from the back undoes hooks in reverse order. If one entry was hooked twice, the
    // later interception restores the replacement, then the earlier one restores the real
    // function.
    while (!m_installed.empty())
        m_installed.pop_back();
}

void* ImportHooks::Original(std::size_t hook) const noexcept
{
    // The first match belongs to the first module that imported the function, since installs
    // append.
    for (const Installed& installed : m_installed)
        if (installed.hook == hook)
            return installed.interception->Original();
    return nullptr;
}

void RefuseSecondRecorder(const char* logType)
{
    // Writes to stderr and aborts; it never returns.
    std::fprintf(stderr, "import recorder of %s: only one may exist at a time\n", logType);
    std::abort();
}

}  // namespace test_kit
