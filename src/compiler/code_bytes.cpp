/*
 * Copies and growth of the code byte buffer: a copy reserves the source's size and copies only its
 * used bytes, and growth at least doubles the capacity, starting from 256 bytes.
 */
#include "compiler/code_bytes.h"

#include <algorithm>

namespace dorirav {

CodeBytes::CodeBytes(const CodeBytes& other) { *this = other; }

CodeBytes& CodeBytes::operator=(const CodeBytes& other) {
    if (this == &other) return *this;
    // Zeroing size_ first means Reserve's Reallocate copies none of this buffer's old bytes.
    size_ = 0;
    Reserve(other.size_);
    if (other.size_ != 0) std::memcpy(bytes_.get(), other.bytes_.get(), other.size_);
    size_ = other.size_;
    return *this;
}

void CodeBytes::Grow(std::size_t extra) {
    constexpr std::size_t kSmallest = 256;
    // With capacity 256, 10 bytes held and 8 more needed, the new capacity is max(256, 512, 18) =
    // 512.
    Reallocate(std::max({kSmallest, 2 * capacity_, size_ + extra}));
}

void CodeBytes::Reallocate(std::size_t capacity) {
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

}  // namespace dorirav
