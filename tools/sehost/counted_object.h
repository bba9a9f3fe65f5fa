// IUnknown of the simulated host's objects: an atomic count that starts at one, owned by the
// creator, deletion at the last Release, and QueryInterface for IUnknown and `Interfaces`.
#pragma once

#include <windows.h>

#include "com/ComObject.h"

namespace sehost {

template <class... Interfaces>
class CountedObject : public Interfaces... {
public:
    CountedObject(const CountedObject&) = delete;
    CountedObject& operator=(const CountedObject&) = delete;

    // The true count, for tests that check the code under test releases what it takes.
    ULONG References() const noexcept { return static_cast<ULONG>(m_references); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return AnswerQueryInterface<Interfaces...>(this, iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&m_references);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

protected:
    CountedObject() = default;
    virtual ~CountedObject() = default;

private:
    volatile LONG m_references = 1;
};

}  // namespace sehost
