// Loads arbitrary bytes as a project data stream. Whatever loads must write
// back out and be destroyed again without a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/host_services.h"
#include "project/manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static dorirav::SilentHost host;
    static dorirav::TOMEManager manager(host);
    dorirav::TOMEFileAccessClass& file = manager.GetFileAccess();
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    if (file.ReadDataStream(stream) == 0) {
        const std::string written = file.WriteDataStream();
        if (file.ReadDataStream(written) != 0) __builtin_trap();  // what we write we must read
    }
    file.ClearAll();
    return 0;
}
