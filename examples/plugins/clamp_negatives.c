/* Clamp negatives: a complete small tool plug-in for DORIRavevid.
 *
 * It sets every negative element of every value of the open project to 0,
 * and tells how many it changed in the status bar. Build it with
 *
 *   cc -std=c99 -shared -fPIC -I include -o clamp_negatives.so examples/plugins/clamp_negatives.c
 *
 * (run from the program's source folder, where include/dorirav/plugin.h is)
 * and copy clamp_negatives.so into ~/.local/share/DORIRavevid/Plugins; it
 * then appears in the Tools menu. Without the window it runs with
 *
 *   dorirav tool my.zud clamp_negatives.so --save
 */
#include <stdio.h>

#include "dorirav/plugin.h"

int32_t ViewInformation(DoriravPluginInfo *info) {
    info->abi_version = DORIRAV_PLUGIN_ABI_VERSION;
    info->kind = DORIRAV_KIND_TOOL;
    info->name = "Clamp negatives";
    info->author = "DORIRavevid examples";
    info->description = "Sets every negative element of every value to 0";
    return 0;
}

int32_t StartTool(DoriravRequest request) {
    int32_t count = 0, changed = 0;
    if (request(DORIRAV_GetValueCount, &count, NULL, NULL, NULL, NULL, NULL, NULL) != DORIRAV_OK) return 1;
    for (int32_t i = 0; i < count; ++i) {
        DoriravRef value = NULL;
        int32_t size[2];
        if (request(DORIRAV_GetValue, &value, &i, NULL, NULL, NULL, NULL, NULL) != DORIRAV_OK) return 1;
        if (request(DORIRAV_GetValueSize, size, &value, NULL, NULL, NULL, NULL, NULL) != DORIRAV_OK) return 1;
        for (int32_t x = 1; x <= size[0]; ++x) {
            for (int32_t y = 1; y <= size[1]; ++y) {
                double element = 0, zero = 0;
                request(DORIRAV_GetValueElement, &element, &value, &x, &y, NULL, NULL, NULL);
                if (element >= 0) continue;
                /* A refused store (a value being run, say) is skipped. */
                if (request(DORIRAV_SetValueElement, NULL, &value, &x, &y, &zero, NULL, NULL) == DORIRAV_OK) ++changed;
            }
        }
    }
    char text[80];
    const char *status = text;
    snprintf(text, sizeof text, "Clamp negatives: %d elements set to 0", (int)changed);
    request(DORIRAV_ShowStatus, NULL, &status, NULL, NULL, NULL, NULL, NULL);
    return 0;
}
