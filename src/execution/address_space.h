#pragma once
// The model's 32-bit address space for native runs: 4 GiB (and the few
// bytes a word at the last address reaches past it) of reserved host memory
// with no access, in which only the current-line cell, the slot table and
// the stack are made readable and writable. Translated code forms every
// model address as Base() plus a zero-extended 32-bit offset, so even an
// address the checks let through cannot leave the reservation.

#include <cstddef>
#include <cstdint>

namespace dorirav {

class ModelAddressSpace {
public:
    // Reserves the space with a stack of `stackBytes` below kStackTopAddress.
    // Throws std::bad_alloc when the host will not reserve it.
    explicit ModelAddressSpace(std::size_t stackBytes);
    ~ModelAddressSpace();
    ModelAddressSpace(const ModelAddressSpace&) = delete;
    ModelAddressSpace& operator=(const ModelAddressSpace&) = delete;

    std::uint8_t* Base() const { return base_; }
    // Makes at least `bytes` of the slot table accessible.
    void EnsureSlotTable(std::size_t bytes);

private:
    void MakeAccessible(std::uint32_t from, std::size_t bytes);

    std::uint8_t* base_ = nullptr;
    std::size_t reserved_ = 0;
    std::size_t pageBytes_ = 0;
    std::size_t slotTableBytes_ = 0;  // accessible so far
};

}  // namespace dorirav
