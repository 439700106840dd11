// dorirav: the command-line tool for scripted and batch work.
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "Usage: dorirav COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  help                 show this text\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::fprintf(stderr, "dorirav: unknown command '%s'\n\n%s", argv[1], kUsage);
    return 2;
}
