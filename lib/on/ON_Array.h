// Dynamic arrays with OpenNURBS's public names and meanings.
//   ON_SimpleArray<T>: for trivially copyable T; elements are moved with memcpy.
//   ON_ClassArray<T>:  for any T; constructs, copies and destroys its elements.
// Both start empty (no storage), count with int and grow geometrically. Storage comes from
// malloc, so an array filled in one module may be destroyed in another of the same process.
#pragma once

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace on_detail {

// Next capacity for at least `needed` elements: at least 8, otherwise double the current one,
// capped at INT_MAX, and never below `needed`. For example, (0, 1) gives 8, (8, 9) gives 16 and
// (20, 100) gives 100.
inline int GrownCapacity(int capacity, int needed)
{
    const int kMax = std::numeric_limits<int>::max();
    // Doubling past kMax / 2 would overflow int, so the cap applies from there on.
    int grown = capacity < 8 ? 8 : (capacity > kMax / 2 ? kMax : capacity * 2);
    return grown > needed ? grown : needed;
}

// Raw, uninitialized storage for `count` elements. Throws std::bad_alloc when count * size
// overflows size_t or malloc fails; a zero count may return null without throwing.
inline void* AllocateElements(std::size_t count, std::size_t size)
{
    if (count != 0 && size > std::numeric_limits<std::size_t>::max() / count)
        throw std::bad_alloc();
    void* block = std::malloc(count * size);
    if (!block && count != 0)
        throw std::bad_alloc();
    return block;
}

}  // namespace on_detail

template <class T>
class ON_SimpleArray {
    // This check is what makes memcpy, memmove, realloc and memset valid ways to copy, move and
    // clear the elements.
    static_assert(std::is_trivially_copyable<T>::value, "ON_SimpleArray holds trivially copyable elements");

public:
    ON_SimpleArray() noexcept = default;
    explicit ON_SimpleArray(std::size_t initialCapacity) { Reserve(initialCapacity); }
    // The default member initializers run first, so the assignment starts from an empty array.
    ON_SimpleArray(const ON_SimpleArray& other) { *this = other; }
    ON_SimpleArray(ON_SimpleArray&& other) noexcept { Swap(other); }
    ~ON_SimpleArray() { Destroy(); }

    ON_SimpleArray& operator=(const ON_SimpleArray& other)
    {
        if (this != &other) {
            // The count is set to zero before Reserve, so a throwing Reserve leaves this array
            // empty rather than half-copied. Reserve never shrinks, so larger storage is kept.
            m_count = 0;
            Reserve(static_cast<std::size_t>(other.m_count));
            if (other.m_count)
                std::memcpy(static_cast<void*>(m_a), other.m_a, sizeof(T) * static_cast<std::size_t>(other.m_count));
            m_count = other.m_count;
        }
        return *this;
    }
    // Frees this array's storage and takes other's, which leaves other empty.
    ON_SimpleArray& operator=(ON_SimpleArray&& other) noexcept
    {
        if (this != &other) {
            Destroy();
            Swap(other);
        }
        return *this;
    }

    int Count() const noexcept { return m_count; }
    unsigned int UnsignedCount() const noexcept { return static_cast<unsigned int>(m_count); }
    int Capacity() const noexcept { return m_capacity; }
    std::size_t SizeOfArray() const noexcept { return sizeof(T) * static_cast<std::size_t>(m_capacity); }

    T& operator[](int i)
    {
        assert(i >= 0 && i < m_count);
        return m_a[i];
    }
    const T& operator[](int i) const
    {
        assert(i >= 0 && i < m_count);
        return m_a[i];
    }
    // The size_t overloads take unsigned indices without casts. Like the int ones, they check only
    // through assert, which NDEBUG builds drop.
    T& operator[](std::size_t i)
    {
        assert(i < static_cast<std::size_t>(m_count));
        return m_a[i];
    }
    const T& operator[](std::size_t i) const
    {
        assert(i < static_cast<std::size_t>(m_count));
        return m_a[i];
    }

    T* Array() noexcept { return m_a; }
    const T* Array() const noexcept { return m_a; }
    // Unlike operator[], an out-of-range index, a negative one included, gives null instead of an
    // assertion.
    T* At(int i) noexcept { return (i >= 0 && i < m_count) ? m_a + i : nullptr; }
    const T* At(int i) const noexcept { return (i >= 0 && i < m_count) ? m_a + i : nullptr; }
    T* First() noexcept { return m_count > 0 ? m_a : nullptr; }
    T* Last() noexcept { return m_count > 0 ? m_a + m_count - 1 : nullptr; }

    // Grows to exactly `capacity` and never shrinks. Asking for more than INT_MAX elements throws,
    // because counts are int.
    void Reserve(std::size_t capacity)
    {
        if (capacity > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw std::bad_alloc();
        if (static_cast<int>(capacity) > m_capacity)
            SetCapacity(capacity);
    }

    // Changes the storage to exactly `capacity` elements, dropping elements past it.
    void SetCapacity(std::size_t capacity)
    {
        if (capacity > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw std::bad_alloc();
        if (capacity == 0) {
            Destroy();
            return;
        }
        // Guards capacity * sizeof(T) against size_t overflow.
        if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        // realloc keeps the leading elements. When it fails the old block stays untouched, so the
        // array is unchanged when bad_alloc is thrown.
        void* block = std::realloc(static_cast<void*>(m_a), capacity * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        m_a = static_cast<T*>(block);
        m_capacity = static_cast<int>(capacity);
        if (m_count > m_capacity)
            m_count = m_capacity;
    }

    // Sets the count within the capacity; new elements are left uninitialized, as in OpenNURBS.
    void SetCount(int count)
    {
        assert(count >= 0);
        // Growth here is exact, not geometric, so raising the count step by step reallocates at
        // each step.
        if (count > m_capacity)
            Reserve(static_cast<std::size_t>(count));
        m_count = count;
    }

    // Appends one zero-filled element and returns it; the reference stays valid only until the
    // storage next grows.
    T& AppendNew()
    {
        Grow();
        T* slot = m_a + m_count++;
        std::memset(static_cast<void*>(slot), 0, sizeof(T));
        return *slot;
    }
    void Append(const T& value)
    {
        if (m_count == m_capacity) {
            T copy = value;  // value may be an element of this array
            // Grow may realloc and free the block `value` lives in, which is why it is copied
            // first.
            Grow();
            m_a[m_count++] = copy;
        } else {
            m_a[m_count++] = value;
        }
    }
    void Append(int count, const T* values)
    {
        if (count <= 0)
            return;
        // Otherwise m_count + count would overflow int.
        if (m_count > std::numeric_limits<int>::max() - count)
            throw std::bad_alloc();
        if (m_count + count > m_capacity) {
            ON_SimpleArray copy;  // values may point into this array
            // Staging `values` in a separate block keeps them readable after Reserve reallocates.
            // For example, with count 8 and capacity 8, appending 5 reserves GrownCapacity(8, 13)
            // = 16.
            copy.SetCapacity(static_cast<std::size_t>(count));
            std::memcpy(static_cast<void*>(copy.m_a), values, sizeof(T) * static_cast<std::size_t>(count));
            Reserve(static_cast<std::size_t>(on_detail::GrownCapacity(m_capacity, m_count + count)));
            values = copy.m_a;
            std::memcpy(static_cast<void*>(m_a + m_count), values, sizeof(T) * static_cast<std::size_t>(count));
        } else {
            // There is enough room, so no reallocation happens, and memmove tolerates a source
            // that overlaps the destination.
            std::memmove(static_cast<void*>(m_a + m_count), values, sizeof(T) * static_cast<std::size_t>(count));
        }
        m_count += count;
    }

    void Remove()
    {
        if (m_count > 0)
            --m_count;
    }
    void Remove(int i)
    {
        assert(i >= 0 && i < m_count);
        // Shifts the tail down by one slot. For example, count 5 and i 1 moves the three elements
        // 2..4.
        std::memmove(static_cast<void*>(m_a + i), m_a + i + 1, sizeof(T) * static_cast<std::size_t>(m_count - i - 1));
        --m_count;
    }
    // Zero-fills the whole capacity, not just the counted elements; the count is unchanged.
    void Zero()
    {
        if (m_a)
            std::memset(static_cast<void*>(m_a), 0, SizeOfArray());
    }
    // Keeps the storage; the elements' bytes stay but no longer count.
    void Empty() noexcept { m_count = 0; }
    void Destroy() noexcept
    {
        std::free(static_cast<void*>(m_a));
        m_a = nullptr;
        m_count = 0;
        m_capacity = 0;
    }
    // Brings the capacity down to the count; an empty array frees its storage.
    void Shrink() { SetCapacity(static_cast<std::size_t>(m_count)); }

    void Swap(ON_SimpleArray& other) noexcept
    {
        std::swap(m_a, other.m_a);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    // Reallocates only when full, to GrownCapacity's size. At INT_MAX elements there is no count
    // left, so it throws.
    void Grow()
    {
        if (m_count == std::numeric_limits<int>::max())
            throw std::bad_alloc();
        if (m_count == m_capacity)
            SetCapacity(static_cast<std::size_t>(on_detail::GrownCapacity(m_capacity, m_count + 1)));
    }

    // Null exactly when the capacity is 0; 0 <= m_count <= m_capacity holds throughout.
    T* m_a = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};

// Manages raw malloc storage with placement new and explicit destructor calls, so T needs a
// default constructor only for AppendNew. Reserve moves elements, Remove(i) move-assigns them, and
// the copy functions copy them.
template <class T>
class ON_ClassArray {
public:
    ON_ClassArray() noexcept = default;
    explicit ON_ClassArray(std::size_t initialCapacity) { Reserve(initialCapacity); }
    ON_ClassArray(const ON_ClassArray& other) { *this = other; }
    ON_ClassArray(ON_ClassArray&& other) noexcept { Swap(other); }
    ~ON_ClassArray() { Destroy(); }

    ON_ClassArray& operator=(const ON_ClassArray& other)
    {
        if (this != &other) {
            // Builds the copy in a separate array and swaps it in, so a throwing element copy
            // leaves this array unchanged. The old elements are destroyed along with `copy`.
            ON_ClassArray copy;
            copy.Reserve(static_cast<std::size_t>(other.m_count));
            for (int i = 0; i < other.m_count; ++i)
                copy.Append(other.m_a[i]);
            Swap(copy);
        }
        return *this;
    }
    ON_ClassArray& operator=(ON_ClassArray&& other) noexcept
    {
        if (this != &other) {
            Destroy();
            Swap(other);
        }
        return *this;
    }

    int Count() const noexcept { return m_count; }
    unsigned int UnsignedCount() const noexcept { return static_cast<unsigned int>(m_count); }
    int Capacity() const noexcept { return m_capacity; }

    T& operator[](int i)
    {
        assert(i >= 0 && i < m_count);
        return m_a[i];
    }
    const T& operator[](int i) const
    {
        assert(i >= 0 && i < m_count);
        return m_a[i];
    }
    T& operator[](std::size_t i)
    {
        assert(i < static_cast<std::size_t>(m_count));
        return m_a[i];
    }
    const T& operator[](std::size_t i) const
    {
        assert(i < static_cast<std::size_t>(m_count));
        return m_a[i];
    }

    T* Array() noexcept { return m_a; }
    const T* Array() const noexcept { return m_a; }
    T* At(int i) noexcept { return (i >= 0 && i < m_count) ? m_a + i : nullptr; }
    const T* At(int i) const noexcept { return (i >= 0 && i < m_count) ? m_a + i : nullptr; }
    T* Last() noexcept { return m_count > 0 ? m_a + m_count - 1 : nullptr; }

    void Reserve(std::size_t capacity)
    {
        if (capacity > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw std::bad_alloc();
        if (static_cast<int>(capacity) <= m_capacity)
            return;
        // Moves each element into the new block and destroys the original, then frees the old
        // block. Pointers and references to elements become invalid.
        T* block = static_cast<T*>(on_detail::AllocateElements(capacity, sizeof(T)));
        for (int i = 0; i < m_count; ++i) {
            ::new (static_cast<void*>(block + i)) T(std::move(m_a[i]));
            m_a[i].~T();
        }
        std::free(static_cast<void*>(m_a));
        m_a = block;
        m_capacity = static_cast<int>(capacity);
    }

    T& AppendNew()
    {
        Grow();
        // Value-initialized, so scalars start at zero. The count rises only after construction
        // succeeds.
        T* slot = ::new (static_cast<void*>(m_a + m_count)) T();
        ++m_count;
        return *slot;
    }
    void Append(const T& value)
    {
        if (m_count == m_capacity) {
            // Grow's Reserve destroys the old elements, and that would include `value` if it is
            // one of them.
            T copy(value);  // value may be an element of this array
            Grow();
            ::new (static_cast<void*>(m_a + m_count)) T(std::move(copy));
        } else {
            ::new (static_cast<void*>(m_a + m_count)) T(value);
        }
        ++m_count;
    }
    void Append(T&& value)
    {
        if (m_count == m_capacity) {
            // Moved out before Grow for the same reason: `value` may be an element that Reserve
            // destroys.
            T moved(std::move(value));
            Grow();
            ::new (static_cast<void*>(m_a + m_count)) T(std::move(moved));
        } else {
            ::new (static_cast<void*>(m_a + m_count)) T(std::move(value));
        }
        ++m_count;
    }

    void Remove()
    {
        if (m_count > 0)
            m_a[--m_count].~T();
    }
    void Remove(int i)
    {
        assert(i >= 0 && i < m_count);
        // Move-assigns each later element one slot down, then Remove destroys the moved-from last
        // slot. For example, with count 4 and i 1: 2 moves to 1, 3 moves to 2, and slot 3 is
        // destroyed.
        for (int k = i; k + 1 < m_count; ++k)
            m_a[k] = std::move(m_a[k + 1]);
        Remove();
    }

    // Destroys every element; keeps the storage.
    void Empty() noexcept
    {
        // Destroys from the last element to the first.
        while (m_count > 0)
            m_a[--m_count].~T();
    }
    // Destroys every element and frees the storage.
    void Destroy() noexcept
    {
        Empty();
        std::free(static_cast<void*>(m_a));
        m_a = nullptr;
        m_capacity = 0;
    }

    void Swap(ON_ClassArray& other) noexcept
    {
        std::swap(m_a, other.m_a);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    void Grow()
    {
        if (m_count == std::numeric_limits<int>::max())
            throw std::bad_alloc();
        // Grows only when full, through Reserve, to GrownCapacity's size.
        if (m_count == m_capacity)
            Reserve(static_cast<std::size_t>(on_detail::GrownCapacity(m_capacity, m_count + 1)));
    }

    T* m_a = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};
