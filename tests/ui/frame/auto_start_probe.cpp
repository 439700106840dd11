// An auto-start library for the tests: it refuses to go on when the command
// line holds "--refuse", opens the project named by DORIRAV_AUTOSTART_PROJECT
// with the password "secret", and asks for the plug-in view "probe-view.so".
#include <cstdlib>
#include <cstring>

namespace {

void Copy(const char* text, char* out, int capacity) {
    std::strncpy(out, text, static_cast<std::size_t>(capacity));
}

}  // namespace

extern "C" {

int CommandLineArgs(const char* commandLine) { return std::strstr(commandLine, "--refuse") == nullptr ? 1 : 0; }

void ProjectPassword(char* password, int capacity) { Copy("secret", password, capacity); }

void ProjectToOpen(const char*, char* path, int capacity) {
    const char* project = std::getenv("DORIRAV_AUTOSTART_PROJECT");
    Copy(project != nullptr ? project : "", path, capacity);
}

void ViewDLL(char* fileName, int capacity) { Copy("probe-view.so", fileName, capacity); }
}
