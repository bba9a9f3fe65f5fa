// IUnknown for COM objects written here: QueryInterface answers IUnknown and each interface the
// object lists, by the IID the interface's declaration carries (__uuidof).
#pragma once

#include <objbase.h>

// The interface of `self` that `iid` names, or null: IUnknown is answered by `First`.
template <class First, class... Others, class Object>
void* FindInterface(Object* self, REFIID iid) noexcept
{
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(First)))
        return static_cast<First*>(self);
    void* found = nullptr;
    ((found = found ? found : IsEqualIID(iid, __uuidof(Others)) ? static_cast<Others*>(self) : nullptr), ...);
    return found;
}

// QueryInterface of an object that implements `Interfaces`: E_POINTER without a slot,
// E_NOINTERFACE with a null slot for any other IID, else the interface with a reference taken.
template <class... Interfaces, class Object>
HRESULT AnswerQueryInterface(Object* self, REFIID iid, void** object) noexcept
{
    if (!object)
        return E_POINTER;
    *object = FindInterface<Interfaces...>(self, iid);
    if (!*object)
        return E_NOINTERFACE;
    self->AddRef();
    return S_OK;
}

// An add-in object that the host calls on its one thread: a plain count that starts at zero
// (the first ComPtr takes the first reference), `Lock` held for the object's whole life, and
// deletion at the last Release.
template <class Lock, class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return AnswerQueryInterface<Interfaces...>(this, iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    Lock m_lock;
    ULONG m_refs = 0;
};
