#pragma once
// A sequence of plain values (pointers) that erases from its middle in time
// proportional to one block rather than to its length, and still finds an
// entry by index at once.
//
// Up to one block the entries are a plain array grown by doubling, as a
// vector's are, so a short sequence costs what a vector costs. Past it they
// sit in blocks of kBlockSize entries, each a ring with its own start; every
// block but the last is full, so an index names its block and its place in
// it directly. Erasing closes the gap within its own block (moving the
// shorter side), and then each later block hands its first entry to the back
// of the block before it by moving its start: one entry per block.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace dorirav {

template <class T, unsigned BlockShift = 10>
class TieredArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(BlockShift >= 1 && BlockShift <= 20);

public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << BlockShift;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Walks the entries in order, one contiguous run of a block at a time.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return *at_; }
        pointer operator->() const { return at_; }
        const_iterator& operator++() {
            if (++at_ == runEnd_) *this = array_->RunFrom(next_);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        // The end has no entry to point at; every other position has its own.
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        friend class TieredArray;
        const_iterator(const TieredArray* array, const T* at, const T* runEnd, std::size_t next)
            : array_(array), at_(at), runEnd_(runEnd), next_(next) {}

        const TieredArray* array_ = nullptr;
        const T* at_ = nullptr;
        const T* runEnd_ = nullptr;
        // The index of the entry after this run.
        std::size_t next_ = 0;
    };

    TieredArray() { storage_.single = nullptr; }
    ~TieredArray() { Release(); }
    TieredArray(const TieredArray&) = delete;
    TieredArray& operator=(const TieredArray&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // `index` must be below size().
    const T& operator[](std::size_t index) const {
        if (!Tiered()) return storage_.single[index];
        const Block& block = storage_.blocks[index >> BlockShift];
        return block.cells[(block.head + index) & kMask];
    }
    const T& back() const { return (*this)[size_ - 1]; }

    const_iterator begin() const { return RunFrom(0); }
    const_iterator end() const { return const_iterator(this, nullptr, nullptr, size_); }

    void push_back(T value) {
        if (size_ == capacity_) Grow();
        if (!Tiered()) {
            storage_.single[size_++] = value;
            return;
        }
        Block& block = storage_.blocks[size_ >> BlockShift];
        block.cells[(block.head + size_) & kMask] = value;
        ++size_;
    }

    // Every later entry moves one place towards the front.
    void erase(std::size_t index) {
        if (!Tiered()) {
            std::memmove(storage_.single + index, storage_.single + index + 1, (size_ - index - 1) * sizeof(T));
            --size_;
            return;
        }
        const std::size_t last = (size_ - 1) >> BlockShift;
        const std::size_t first = index >> BlockShift;
        CloseGap(storage_.blocks[first], index & kMask, first == last ? size_ - (first << BlockShift) : kBlockSize);
        for (std::size_t b = first + 1; b <= last; ++b) {
            Block& before = storage_.blocks[b - 1];
            Block& block = storage_.blocks[b];
            before.cells[(before.head + kMask) & kMask] = block.cells[block.head];
            block.head = (block.head + 1) & kMask;
        }
        --size_;
    }

    // The index of the last entry equal to `value`, npos when there is none.
    // `value` may be of any type an entry compares with (a pointer to const).
    template <class Probe>
    std::size_t FindLast(const Probe& value) const {
        if (!Tiered()) {
            for (std::size_t i = size_; i-- > 0;)
                if (storage_.single[i] == value) return i;
            return npos;
        }
        for (std::size_t b = (size_ + kMask) >> BlockShift; b-- > 0;) {
            const Block& block = storage_.blocks[b];
            const std::size_t base = b << BlockShift;
            for (std::size_t j = std::min(kBlockSize, size_ - base); j-- > 0;)
                if (block.cells[(block.head + j) & kMask] == value) return base + j;
        }
        return npos;
    }

    // Erases every entry equal to `value`; returns how many there were.
    template <class Probe>
    std::size_t EraseAll(const Probe& value) {
        std::size_t erased = 0;
        for (std::size_t at = FindLast(value); at != npos; at = FindLast(value)) {
            erase(at);
            ++erased;
        }
        return erased;
    }

private:
    static constexpr std::size_t kMask = kBlockSize - 1;

    struct Block {
        T* cells;
        std::size_t head;
    };

    // Once tiered, a sequence stays tiered and keeps its blocks, as a vector
    // keeps its capacity.
    bool Tiered() const { return capacity_ > kBlockSize; }
    std::size_t BlockCount() const { return capacity_ >> BlockShift; }

    void Grow() {
        if (capacity_ < kBlockSize) {
            const std::size_t capacity = capacity_ == 0 ? 1 : capacity_ * 2;
            T* cells = new T[capacity];
            if (size_ > 0) std::memcpy(cells, storage_.single, size_ * sizeof(T));
            delete[] storage_.single;
            storage_.single = cells;
            capacity_ = static_cast<std::uint32_t>(capacity);
            return;
        }
        const std::size_t count = BlockCount();
        T* cells = new T[kBlockSize];
        // The directory has room for a power of two of blocks; it doubles
        // when full. The plain array becomes the first block.
        if (std::has_single_bit(count)) {
            Block* blocks = nullptr;
            try {
                blocks = new Block[count * 2];
            } catch (...) {
                delete[] cells;
                throw;
            }
            if (count == 1) {
                blocks[0] = {storage_.single, 0};
            } else {
                std::copy(storage_.blocks, storage_.blocks + count, blocks);
                delete[] storage_.blocks;
            }
            storage_.blocks = blocks;
        }
        storage_.blocks[count] = {cells, 0};
        capacity_ = static_cast<std::uint32_t>((count + 1) << BlockShift);
    }

    // Drops entry `at` of a block holding `filled` entries: the shorter
    // side moves over it, and the free slot ends up at the block's back.
    static void CloseGap(Block& block, std::size_t at, std::size_t filled) {
        if (at < filled - 1 - at) {
            for (std::size_t j = at; j > 0; --j)
                block.cells[(block.head + j) & kMask] = block.cells[(block.head + j - 1) & kMask];
            block.head = (block.head + 1) & kMask;
        } else {
            for (std::size_t j = at; j + 1 < filled; ++j)
                block.cells[(block.head + j) & kMask] = block.cells[(block.head + j + 1) & kMask];
        }
    }

    // The iterator at `index`, spanning the contiguous run of cells there.
    const_iterator RunFrom(std::size_t index) const {
        if (index >= size_) return end();
        if (!Tiered()) return const_iterator(this, storage_.single + index, storage_.single + size_, size_);
        const Block& block = storage_.blocks[index >> BlockShift];
        const std::size_t blockEnd = std::min(((index >> BlockShift) + 1) << BlockShift, std::size_t{size_});
        const std::size_t slot = (block.head + index) & kMask;
        const std::size_t run = std::min(kBlockSize - slot, blockEnd - index);
        return const_iterator(this, block.cells + slot, block.cells + slot + run, index + run);
    }

    void Release() {
        if (Tiered()) {
            for (std::size_t b = 0; b < BlockCount(); ++b) delete[] storage_.blocks[b].cells;
            delete[] storage_.blocks;
        } else {
            delete[] storage_.single;
        }
    }

    // One plain array up to a block's worth, the directory of blocks past it.
    union {
        T* single;
        Block* blocks;
    } storage_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

}  // namespace dorirav
