/*
 * Reserves the model's 4 GiB plus one page as inaccessible host memory. It then opens the
 * current-line cell and the stack at construction, and the slot table on demand, whole pages at a
 * time through mprotect. The destructor releases the whole reservation.
 */
#include "execution/address_space.h"

#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "execution/executor.h"

namespace dorirav {

ModelAddressSpace::ModelAddressSpace(std::size_t stackBytes)
    : pageBytes_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    reserved_ = (std::size_t{1} << 32) + pageBytes_;
    void* base = mmap(nullptr, reserved_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<std::uint8_t*>(base);
    try {
        MakeAccessible(kLineCellAddress, 4);
        MakeAccessible(kStackTopAddress - static_cast<std::uint32_t>(stackBytes), stackBytes);
    } catch (...) {
        // A throwing constructor runs no destructor, so the reservation is released here before
        // rethrowing.
        munmap(base_, reserved_);
        throw;
    }
}

ModelAddressSpace::~ModelAddressSpace() { munmap(base_, reserved_); }

void ModelAddressSpace::EnsureSlotTable(std::size_t bytes) {
    // Only grows, so a smaller request leaves the pages already opened as they are.
    if (bytes <= slotTableBytes_) return;
    MakeAccessible(kSlotTableAddress, bytes);
    slotTableBytes_ = bytes;
}

void ModelAddressSpace::MakeAccessible(std::uint32_t from, std::size_t bytes) {
    // Rounds out to whole pages: with 4096-byte pages, from 0x1FFE and 4 bytes gives first 0x1000
    // and end 0x3000, so two pages open.
    const std::size_t first = from / pageBytes_ * pageBytes_;
    const std::size_t end = (std::size_t{from} + bytes + pageBytes_ - 1) / pageBytes_ * pageBytes_;
    // A page-aligned `from` with zero bytes gives end equal to first, and nothing is changed.
    if (end > first && mprotect(base_ + first, end - first, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
}

}  // namespace dorirav
