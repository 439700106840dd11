#pragma once
// The code bytes of a listing. Instructions are appended hundreds of thousands
// of times per compile, so the buffer keeps room for a whole instruction word
// at its end and appends an instruction with a single store of that word.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "compiler/x86_encoder.h"

namespace dorirav {

class CodeBytes {
public:
    CodeBytes() = default;
    CodeBytes(const CodeBytes& other);
    CodeBytes& operator=(const CodeBytes& other);
    CodeBytes(CodeBytes&&) noexcept = default;
    CodeBytes& operator=(CodeBytes&&) noexcept = default;

    std::size_t size() const { return size_; }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::uint8_t& operator[](std::size_t index) { return bytes_[index]; }
    std::span<const std::uint8_t> Span() const { return {bytes_.get(), size_}; }

    void Reserve(std::size_t bytes) {
        if (bytes > capacity_) Reallocate(bytes);
    }
    void Append(const MachineCode& code) {
        const std::uint64_t word = code.Word();
        if (capacity_ - size_ < sizeof word) Grow(sizeof word);
        std::memcpy(bytes_.get() + size_, &word, sizeof word);
        size_ += code.size();
    }
    void Append(std::span<const std::uint8_t> bytes) {
        if (bytes.empty()) return;
        if (capacity_ - size_ < bytes.size()) Grow(bytes.size());
        std::memcpy(bytes_.get() + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    // Drops the bytes from `size` on; never grows the buffer.
    void Truncate(std::size_t size) {
        if (size < size_) size_ = size;
    }

private:
    void Grow(std::size_t extra);
    void Reallocate(std::size_t capacity);

    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace dorirav
