/* A small tool plug-in in plain C: it reads the project through requests,
 * changes one value and tries requests that must be refused, writing what it
 * saw into a report the test reads back. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "dorirav/plugin.h"

#ifndef REPORT_ABI_VERSION
/* Defined here only when the build does not supply its own value, so the same source can be built
   to report a different ABI version. */
#define REPORT_ABI_VERSION DORIRAV_PLUGIN_ABI_VERSION
#endif

/* Text the test reads back through TestReport. Each Add appends one line, and used counts the
   bytes before the terminating NUL. */
static char report[4096];
static size_t used;

/* Appends one formatted line and cuts it short rather than overrun the buffer. With used at 4090
   and a 10-character line, vsnprintf stores 5 characters and returns 10. used then moves to 4095,
   which leaves no room for the newline. */
static void Add(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = vsnprintf(report + used, sizeof report - used, format, arguments);
    va_end(arguments);
    /* vsnprintf returns the full length it wanted, so the advance is capped at the bytes it could
       store before its NUL. A zero or negative return adds nothing, but the newline below is still
       appended. */
    if (written > 0) used += (size_t)written < sizeof report - used ? (size_t)written : sizeof report - used - 1;
    if (used + 1 < sizeof report) report[used++] = '\n', report[used] = '\0';
}

/* Returns the static buffer itself, so its contents change on the next StartTool. */
DORIRAV_PLUGIN_EXPORT const char *TestReport(void) { return report; }

int32_t ViewInformation(DoriravPluginInfo *info) {
    info->abi_version = REPORT_ABI_VERSION;
    info->kind = DORIRAV_KIND_TOOL;
    info->name = "Report tool";
    info->author = "Tests";
    info->description = "Reads the project and reports what it saw";
    return 0;
}

/* The name of an item, asked first with a buffer too short for it. */
static void NameOf(DoriravRequest request, DoriravRef item, char *name, int32_t size) {
    char tiny[4];
    DoriravTextResult text = {tiny, (int32_t)sizeof tiny, 0};
    request(DORIRAV_GetItemName, &text, &item, NULL, NULL, NULL, NULL, NULL);
    text.buffer = name;
    /* The first request, with only 4 bytes, must still set length to the full name length. The
       second request sizes the capacity from that length, at most size, so a name longer than size
       - 1 comes back cut short. */
    text.capacity = text.length + 1 <= size ? text.length + 1 : size;
    request(DORIRAV_GetItemName, &text, &item, NULL, NULL, NULL, NULL, NULL);
}

int32_t StartTool(DoriravRequest request) {
    /* Reset so that starting the tool again does not append to the previous report. */
    used = 0;
    report[0] = '\0';
    /* Start at -1 so that a count the host did not fill shows up in the report. */
    int32_t classes = -1, objects = -1;
    request(DORIRAV_GetClassCount, &classes, NULL, NULL, NULL, NULL, NULL, NULL);
    request(DORIRAV_GetDObjectCount, &objects, NULL, NULL, NULL, NULL, NULL, NULL);
    Add("classes %d objects %d", classes, objects);

    DoriravRef level = NULL;
    /* Walks every object by index to find the one named Pond. From it, the value is reached
       through its class, the class's template list, the data instance of the first template and
       that instance's value. */
    for (int32_t i = 0; i < objects; ++i) {
        DoriravRef object = NULL, owner = NULL;
        char name[64];
        request(DORIRAV_GetDObject, &object, &i, NULL, NULL, NULL, NULL, NULL);
        NameOf(request, object, name, sizeof name);
        if (strcmp(name, "Pond") != 0) continue;
        request(DORIRAV_GetItemClass, &owner, &object, NULL, NULL, NULL, NULL, NULL);
        DoriravRef templates[4];
        /* Room for four template references; count is reported as the host set it. */
        DoriravRefArray array = {templates, 4, 0};
        request(DORIRAV_FillDataTempArray, &array, &owner, NULL, NULL, NULL, NULL, NULL);
        DoriravRef instance = NULL;
        request(DORIRAV_FindDataInst, &instance, &object, &templates[0], NULL, NULL, NULL, NULL);
        request(DORIRAV_GetInstanceValue, &level, &instance, NULL, NULL, NULL, NULL, NULL);
        char className[64], templateName[64];
        NameOf(request, owner, className, sizeof className);
        NameOf(request, templates[0], templateName, sizeof templateName);
        Add("object %s of %s with %d templates, first %s", name, className, array.count, templateName);
    }
    /* Without Pond there is no value to work on, so the tool returns 1 before making any change. */
    if (level == NULL) return 1;

    int32_t size[2] = {0, 0};
    int32_t two = 2, one = 1;
    double element = 0;
    request(DORIRAV_GetValueSize, size, &level, NULL, NULL, NULL, NULL, NULL);
    request(DORIRAV_GetValueElement, &element, &level, &two, &one, NULL, NULL, NULL);
    Add("level %d x %d, element (2,1) %g", size[0], size[1], element);
    double changed = 42.5;
    /* The only change the tool makes: element (1,1) becomes 42.5, and the request's status goes
       into the report. */
    Add("set element: %d", request(DORIRAV_SetValueElement, NULL, &level, &one, &one, &changed, NULL, NULL));

    /* Requests that must be refused, leaving the project as it is. */
    DoriravRef some_class = NULL;
    int32_t zero = 0;
    /* Index 0 yields a real class reference, passed below with a code outside the known set. */
    request(DORIRAV_GetClass, &some_class, &zero, NULL, NULL, NULL, NULL, NULL);
    Add("unknown code 285: %d", request(256 + DORIRAV_DeleteClass, NULL, &some_class, NULL, NULL, NULL, NULL, NULL));
    Add("unknown code -1: %d", request(-1, NULL, NULL, NULL, NULL, NULL, NULL, NULL));
    /* A pointer 16 bytes past a real reference, which no request ever returned. */
    DoriravRef forged = (DoriravRef)((char *)level + 16);
    Add("forged reference: %d", request(DORIRAV_DeleteDObject, NULL, &forged, NULL, NULL, NULL, NULL, NULL));
    /* A real reference of the wrong kind: a value where a class is expected. */
    Add("value as a class: %d", request(DORIRAV_DeleteClass, NULL, &level, NULL, NULL, NULL, NULL, NULL));
    /* Preset to a non-null reference, so the report shows whether the refused request cleared its
       result. */
    DoriravRef past_end = level;
    /* objects is one past the last valid index. */
    int32_t status = request(DORIRAV_GetDObject, &past_end, &objects, NULL, NULL, NULL, NULL, NULL);
    Add("object index %d: %d, stored %s", objects, status, past_end == NULL ? "none" : "something");
    int32_t far_column = 99;
    Add("element (99,1): %d",
        request(DORIRAV_SetValueElement, NULL, &level, &far_column, &one, &changed, NULL, NULL));
    Add("missing argument: %d", request(DORIRAV_DeleteClass, NULL, NULL, NULL, NULL, NULL, NULL, NULL));
    Add("missing result: %d", request(DORIRAV_GetClassCount, NULL, NULL, NULL, NULL, NULL, NULL, NULL));
    Add("window request: %d", request(DORIRAV_OpenMessageLog, NULL, NULL, NULL, NULL, NULL, NULL, NULL));

    /* Read after the window request, so the text is the host's message for the most recent
       refusal. */
    char message[200];
    DoriravTextResult text = {message, (int32_t)sizeof message, 0};
    request(DORIRAV_GetLastErrorText, &text, NULL, NULL, NULL, NULL, NULL, NULL);
    Add("last failure: %s", message);
    return 0;
}
