/* A tool plug-in in plain C that doubles every one-element value of the
 * project. It opens the message log where there is a window and answers 2
 * when that request fails otherwise, and 1 when any other request fails. */
#include "dorirav/plugin.h"

int32_t ViewInformation(DoriravPluginInfo *info) {
    info->abi_version = DORIRAV_PLUGIN_ABI_VERSION;
    info->kind = DORIRAV_KIND_TOOL;
    info->name = "Double scalars";
    info->author = "Tests";
    info->description = "Doubles every one-element value";
    return 0;
}

int32_t StartTool(DoriravRequest request) {
    int32_t status = request(DORIRAV_OpenMessageLog, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
    if (status != DORIRAV_OK && status != DORIRAV_STATUS_NEEDS_WINDOW) return 2;
    int32_t count = 0;
    if (request(DORIRAV_GetValueCount, &count, NULL, NULL, NULL, NULL, NULL, NULL) != DORIRAV_OK) return 1;
    for (int32_t i = 0; i < count; ++i) {
        DoriravRef value = NULL;
        int32_t size[2] = {0, 0}, one = 1;
        double element = 0;
        if (request(DORIRAV_GetValue, &value, &i, NULL, NULL, NULL, NULL, NULL) != DORIRAV_OK) return 1;
        if (request(DORIRAV_GetValueSize, size, &value, NULL, NULL, NULL, NULL, NULL) != DORIRAV_OK) return 1;
        if (size[0] != 1 || size[1] != 1) continue;
        if (request(DORIRAV_GetValueElement, &element, &value, &one, &one, NULL, NULL, NULL) != DORIRAV_OK) return 1;
        element *= 2;
        if (request(DORIRAV_SetValueElement, NULL, &value, &one, &one, &element, NULL, NULL) != DORIRAV_OK) return 1;
    }
    return 0;
}
