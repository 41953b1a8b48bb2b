#pragma once

// SmallVector: a vector that keeps its first N elements inside itself and takes memory from the
// heap only past them. A page of short table cells holds a few one-element lists in every cell
// (one line, one run, one segment), where each heap block of a std::vector cost some 32 bytes
// with the allocator's share. With N = 1 and a pointer-sized element it is as large as a
// std::vector. Elements move when the list outgrows its place, as a std::vector's do; the list
// itself can be neither copied nor moved (its owner stays put).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <typename T, size_t N>
class SmallVector {
    static_assert(N > 0, "a small vector keeps at least one element in place");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "heap blocks have the default alignment");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    SmallVector() = default;
    ~SmallVector() {
        clear();
        Release();
    }
    SmallVector(const SmallVector&) = delete;
    SmallVector& operator=(const SmallVector&) = delete;

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    size_t capacity() const { return mCapacity; }
    // Whether the elements are in the list's own place (no heap block).
    bool IsInPlace() const { return mData == Inline(); }

    T* data() { return mData; }
    const T* data() const { return mData; }
    T& operator[](size_t index) { return mData[index]; }
    const T& operator[](size_t index) const { return mData[index]; }
    T& front() { return mData[0]; }
    const T& front() const { return mData[0]; }
    T& back() { return mData[mSize - 1]; }
    const T& back() const { return mData[mSize - 1]; }
    iterator begin() { return mData; }
    iterator end() { return mData + mSize; }
    const_iterator begin() const { return mData; }
    const_iterator end() const { return mData + mSize; }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (mSize == mCapacity) {
            // The new element is made first: an argument may refer to an element that moves.
            T made(std::forward<Args>(args)...);
            Grow(mCapacity * 2);
            return *::new (static_cast<void*>(mData + mSize++)) T(std::move(made));
        }
        return *::new (static_cast<void*>(mData + mSize++)) T(std::forward<Args>(args)...);
    }
    void pop_back() { std::destroy_at(mData + --mSize); }
    iterator insert(const_iterator at, T value) {
        const size_t index = size_t(at - mData);
        emplace_back(std::move(value));
        std::rotate(mData + index, mData + mSize - 1, mData + mSize);
        return mData + index;
    }
    iterator erase(const_iterator first, const_iterator last) {
        T* from = mData + (first - mData);
        const size_t count = size_t(last - first);
        std::move(from + count, end(), from);
        for (size_t i = 0; i < count; ++i) pop_back();
        return from;
    }

    // Ends with count elements: the last ones destroyed, or value-made ones added.
    void resize(size_t count) {
        while (mSize > count) pop_back();
        if (count > mCapacity) Grow(count);
        while (mSize < count) ::new (static_cast<void*>(mData + mSize++)) T();
    }
    void resize(size_t count, const T& value) {
        const T copy(value);  // the value may be an element that moves
        while (mSize > count) pop_back();
        if (count > mCapacity) Grow(count);
        while (mSize < count) ::new (static_cast<void*>(mData + mSize++)) T(copy);
    }
    void reserve(size_t count) {
        if (count > mCapacity) Grow(count);
    }
    void clear() {
        while (mSize > 0) pop_back();
    }
    // Gives the heap block back when the elements fit in place again.
    void shrink_to_fit() {
        if (IsInPlace() || mSize > N) return;
        T* heap = mData;
        Relocate(heap, mSize, Inline());
        ::operator delete(static_cast<void*>(heap));
        mData = Inline();
        mCapacity = N;
    }

private:
    T* Inline() { return std::launder(reinterpret_cast<T*>(mPlace)); }
    const T* Inline() const { return std::launder(reinterpret_cast<const T*>(mPlace)); }

    void Grow(size_t capacity) {
        T* grown = static_cast<T*>(::operator new(capacity * sizeof(T)));
        Relocate(mData, mSize, grown);
        Release();
        mData = grown;
        mCapacity = uint32_t(capacity);
    }
    // Moves count elements to uninitialised memory and destroys them where they were.
    static void Relocate(T* from, size_t count, T* to) {
        for (size_t i = 0; i < count; ++i) {
            ::new (static_cast<void*>(to + i)) T(std::move(from[i]));
            std::destroy_at(from + i);
        }
    }
    void Release() {
        if (!IsInPlace()) ::operator delete(static_cast<void*>(mData));
        mData = Inline();
        mCapacity = N;
    }

    T* mData = Inline();
    uint32_t mSize = 0;
    uint32_t mCapacity = N;
    alignas(T) unsigned char mPlace[N * sizeof(T)];
};
