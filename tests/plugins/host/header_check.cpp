// The plug-in header compiles as C++17 (a plug-in author's C++ is not ours).
#include "dorirav/plugin.h"

static_assert(sizeof(DoriravTextResult) == sizeof(char*) + 2 * sizeof(int32_t));
