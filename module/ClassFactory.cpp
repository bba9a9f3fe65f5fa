/*
 * Implements the class factory that the class table caches for each class. CreateClassFactory
 * builds one around an instance creator and hands out the requested interface; CreateInstance
 * checks its arguments and forwards them to that creator. The reference count and LockServer both
 * drive the module lock that CanUnloadNow counts, so the DLL stays loaded while clients hold the
 * factory or have locked the server.
 */
#include "module/ClassFactory.h"

#include <new>

#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "com/ModuleLock.h"

namespace {

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(InstanceCreator creator) : m_creator(creator) { InitializeCriticalSection(&m_section); }
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return AnswerQueryInterface<IClassFactory>(this, iid, object);
    }

    // The step from 1 to 2 references takes the module lock, the step back from 2 to 1 returns it.
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        EnterCriticalSection(&m_section);
        LONG refs = InterlockedIncrement(&m_refs);
        // The table's cache holds the first reference, so only references beyond it hold the
        // module lock.
        if (refs == 2)
            module::Lock();
        LeaveCriticalSection(&m_section);
        return static_cast<ULONG>(refs);
    }

    ULONG STDMETHODCALLTYPE Release() override
    {
        EnterCriticalSection(&m_section);
        LONG refs = InterlockedDecrement(&m_refs);
        LeaveCriticalSection(&m_section);
        if (refs == 0)
            delete this;
        else if (refs == 1)
            module::Unlock();
        return static_cast<ULONG>(refs);
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // COM lets an outer object aggregate only by asking for IUnknown, so any other interface
        // with `outer` set is refused before the creator runs.
        if (outer && iid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        return m_creator(outer, iid, object);
    }

    // These counts go straight to the module lock and are independent of the factory's own
    // references.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            module::Lock();
        else
            module::Unlock();
        return S_OK;
    }

private:
    ~ClassFactory() { DeleteCriticalSection(&m_section); }

    InstanceCreator m_creator;
    volatile LONG m_refs = 0;
    CRITICAL_SECTION m_section;
};

}  // namespace

HRESULT CreateClassFactory(InstanceCreator creator, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ClassFactory* factory = new (std::nothrow) ClassFactory(creator);
    if (!factory)
        return E_OUTOFMEMORY;
    ComPtr<IClassFactory> owner(factory);  // destroys it again when the query fails
    return owner->QueryInterface(iid, object);
}
