#pragma once
// The lists that hold an item, once per entry. Most items are held by one or
// two lists (their main list and their owner's), which are kept inside the
// item; more go to the heap. A project of a hundred thousand objects then
// makes no allocation for most of its items' holders.

#include <algorithm>
#include <cstdint>

namespace dorirav {

class TOMEAbstractList;

class HolderList {
public:
    HolderList() = default;
    ~HolderList() { Release(); }
    // Takes the entries, leaving `other` empty.
    HolderList(HolderList&& other) noexcept { Take(other); }
    HolderList& operator=(HolderList&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    HolderList(const HolderList&) = delete;
    HolderList& operator=(const HolderList&) = delete;

    TOMEAbstractList** begin() { return Data(); }
    TOMEAbstractList** end() { return Data() + size_; }
    TOMEAbstractList* const* begin() const { return Data(); }
    TOMEAbstractList* const* end() const { return Data() + size_; }

    void push_back(TOMEAbstractList* list) {
        if (size_ == capacity_) Grow();
        Data()[size_++] = list;
    }
    // Drops the entry at `at`, keeping the order of the others.
    void erase(TOMEAbstractList** at) {
        std::move(at + 1, end(), at);
        --size_;
    }
    // Drops the entries from `from` to the end.
    void erase(TOMEAbstractList** from, TOMEAbstractList** to) {
        std::move(to, end(), from);
        size_ -= static_cast<std::uint32_t>(to - from);
    }

private:
    static constexpr std::uint32_t kInPlace = 2;

    bool OnHeap() const { return capacity_ > kInPlace; }
    TOMEAbstractList** Data() { return OnHeap() ? heap_ : inPlace_; }
    TOMEAbstractList* const* Data() const { return OnHeap() ? heap_ : inPlace_; }

    void Grow() {
        const std::uint32_t capacity = capacity_ * 2;
        auto* entries = new TOMEAbstractList*[capacity];
        std::copy(begin(), end(), entries);
        Release();
        heap_ = entries;
        capacity_ = capacity;
    }

    void Release() {
        if (OnHeap()) delete[] heap_;
        capacity_ = kInPlace;
    }

    void Take(HolderList& other) {
        size_ = other.size_;
        capacity_ = other.capacity_;
        if (other.OnHeap())
            heap_ = other.heap_;
        else
            std::copy(other.begin(), other.end(), inPlace_);
        other.size_ = 0;
        other.capacity_ = kInPlace;
    }

    union {
        TOMEAbstractList* inPlace_[kInPlace];
        TOMEAbstractList** heap_;
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = kInPlace;
};

}  // namespace dorirav
