/*
 * DORIRavevid plug-in interface.
 *
 * A plug-in is a shared object (".so") in a "Plugins" folder beside the
 * program or in ~/.local/share/DORIRavevid/Plugins. The host loads it with
 * dlopen(RTLD_NOW | RTLD_LOCAL) by its absolute path and looks up the exports
 * declared at the end of this header. Everything a plug-in needs of the open
 * project it asks through one function of the host, the request function,
 * whose address it receives when it is started.
 *
 * This header is plain C and compiles as C and as C++ (C++17 and later).
 *
 * Calling a request
 *   status = request(code, result, a1, a2, a3, a4, a5, a6);
 * `code` names the operation (the list below). Each argument slot holds the
 * address of a variable of the caller; unused slots are NULL. `result` is
 * the address where the result is stored, NULL when the request has none.
 * The answer is DORIRAV_OK (0) when the request was carried out, otherwise
 * one of the DORIRAV_STATUS_* codes; the message of the last failure is
 * what DORIRAV_GetLastErrorText (15) gives. When a request fails, the
 * result variable is left as it was, except that requests giving an item
 * store NULL when the item does not exist (an index out of range, an ID
 * nobody has).
 *
 * Argument and result forms
 *   item, value, list   DoriravRef: a slot points at a DoriravRef variable.
 *                       The host checks every reference against its live
 *                       items and the kind the request expects.
 *   integer, index, ID  int32_t. Indexes are 0-based positions in the
 *                       project's main lists; element columns and rows are
 *                       1-based as in the model language.
 *   flag, mode, kind    uint8_t. Boolean results are stored as 0 or 1.
 *   number              double.
 *   text argument       the slot points at a `const char *` variable holding
 *                       UTF-8 ending in NUL.
 *   text result         DoriravTextResult, owned by the caller. The host
 *                       writes at most capacity-1 bytes and a NUL and sets
 *                       `length` to the full length of the text, so that the
 *                       caller can retry with a larger buffer. A short
 *                       buffer is not a failure.
 *   bytes result        DoriravByteResult, the same without the NUL.
 *   reference array     DoriravRefArray, owned by the caller: the host stores
 *                       at most capacity references and sets `count` to how
 *                       many there are.
 *
 * Requests are made on the thread that started the plug-in (the window's
 * thread), never from another one.
 */
#ifndef DORIRAV_PLUGIN_H
#define DORIRAV_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever the layout of a structure or the meaning of a request
 * changes; a plug-in reporting another version is not loaded. */
#define DORIRAV_PLUGIN_ABI_VERSION 1

/* Plug-in kinds reported by ViewInformation. */
#define DORIRAV_KIND_VIEW 1
#define DORIRAV_KIND_TOOL 2

/* Request statuses. */
#define DORIRAV_OK 0
#define DORIRAV_STATUS_UNKNOWN_CODE 1      /* no request has this code */
#define DORIRAV_STATUS_INVALID_REFERENCE 2 /* not a live item of the expected kind */
#define DORIRAV_STATUS_MISSING_ARGUMENT 3  /* a slot the request reads is NULL */
#define DORIRAV_STATUS_OPERATION_ERROR 4   /* the operation raised an error */
#define DORIRAV_STATUS_NEEDS_WINDOW 5      /* only possible with the program's window */
#define DORIRAV_STATUS_INDEX_OUT_OF_RANGE 6 /* an index or element position outside its range */
#define DORIRAV_STATUS_NOT_AVAILABLE 7     /* not offered by this host */

/* An item, value or list of the host. Opaque: never dereference it. */
typedef void *DoriravRef;

typedef struct DoriravTextResult {
    char *buffer;
    int32_t capacity;
    int32_t length;
} DoriravTextResult;

typedef struct DoriravByteResult {
    uint8_t *buffer;
    int32_t capacity;
    int32_t length;
} DoriravByteResult;

typedef struct DoriravRefArray {
    DoriravRef *items;
    int32_t capacity;
    int32_t count;
} DoriravRefArray;

typedef int32_t (*DoriravRequest)(int32_t code, void *result, void *a1, void *a2, void *a3, void *a4, void *a5,
                                  void *a6);

/* Change operations and item kinds, as used by Notify (96) and by the
 * project-changed callback of a view. */
#define DORIRAV_CHANGE_ADDED 0
#define DORIRAV_CHANGE_REMOVED 1
#define DORIRAV_CHANGE_CHANGED 2

#define DORIRAV_ITEM_CLASS 0
#define DORIRAV_ITEM_MODEL 1
#define DORIRAV_ITEM_DATA_TEMPLATE 2
#define DORIRAV_ITEM_SYMBOL 3
#define DORIRAV_ITEM_OBJECT 4
#define DORIRAV_ITEM_DATA_INSTANCE 5
#define DORIRAV_ITEM_DATA_LINK 6
#define DORIRAV_ITEM_RUN_VALUE 8
#define DORIRAV_ITEM_RUN 9
#define DORIRAV_ITEM_VALUE 10
#define DORIRAV_ITEM_TEMPORAL 11
#define DORIRAV_ITEM_SAVE_VALUE 13
#define DORIRAV_ITEM_REFRESH 16

/*
 * Request codes. "A1".."A6" are the argument slots, "R" the result.
 * "item or none" results store NULL when there is no such item.
 */
enum DoriravRequestCode {
    DORIRAV_ImportDomain = 0,         /* A1 mode (0 domain, 1 classes), A2 file name text; without A2: needs the window */
    DORIRAV_ExportDomain = 1,         /* A1 mode, A2 list of classes or NULL variable, A3 file name text; without A3: needs the window */
    DORIRAV_ValueToText = 2,          /* A1 value; R text in the value text form */
    DORIRAV_TextToValue = 3,          /* A1 text; R new free value (freed by DeleteValue or kept by AddValue), or none */
    DORIRAV_IsModified = 4,           /* R byte */
    DORIRAV_SetModified = 5,          /* - */
    DORIRAV_GetProjectFileName = 6,   /* R text */
    DORIRAV_GetDesktopFileName = 7,   /* R text */
    DORIRAV_IsProjectOpen = 8,        /* R byte */
    DORIRAV_GetProjectFolder = 9,     /* R text */
    DORIRAV_GetProjectBaseName = 10,  /* R text */
    DORIRAV_GetPalette = 11,          /* R bytes: four per entry (red, green, blue, flags) */
    DORIRAV_GetFileAccess = 12,       /* not available: the project's items are reached by the other requests */
    DORIRAV_GetRangeChecking = 13,    /* R byte */
    DORIRAV_GetResourceModule = 14,   /* not available */
    DORIRAV_GetLastErrorText = 15,    /* R text: the message of the last failed request, else the project's last error */
    DORIRAV_GetCurrentModel = 16,     /* R model or none */
    DORIRAV_GetCurrentObject = 17,    /* R object or none */
    DORIRAV_GetSettings = 18,         /* not available: use 19, 20, 22, 23 */
    DORIRAV_ReadSettingString = 19,   /* A1 section, A2 key, A3 default text; R text */
    DORIRAV_ReadSettingInteger = 20,  /* A1 section, A2 key, A3 default integer; R integer */
    DORIRAV_GetSettingsFile = 21,     /* A1 section text or none; R text: the section names, or the section's keys, one a line */
    DORIRAV_WriteSettingString = 22,  /* A1 section, A2 key, A3 text */
    DORIRAV_WriteSettingInteger = 23, /* A1 section, A2 key, A3 integer */
    DORIRAV_GetClassCount = 24,       /* R integer */
    DORIRAV_GetClassByID = 25,        /* A1 ID; R class or none */
    DORIRAV_GetClass = 26,            /* A1 index; R class or none */
    DORIRAV_GetGlobalClass = 27,      /* R class */
    DORIRAV_AddClass = 28,            /* A1 class: only items the host handed out free can be added */
    DORIRAV_DeleteClass = 29,         /* A1 class */
    DORIRAV_GetDObjectCount = 30,     /* R integer */
    DORIRAV_GetDObjectByID = 31,      /* A1 ID; R object or none */
    DORIRAV_GetDObject = 32,          /* A1 index; R object or none */
    DORIRAV_GetDObjectsOfClass = 33,  /* A1 class; R new list of objects (FreeList) */
    DORIRAV_AddDObject = 34,          /* A1 object */
    DORIRAV_DeleteDObject = 35,       /* A1 object */
    DORIRAV_GetGlobalObject = 36,     /* R object */
    DORIRAV_FillClassCombo = 37,      /* window: A1 combo box widget, A2 skip-global byte */
    DORIRAV_FillModelCombo = 38,      /* window: A1 class, A2 combo box widget */
    DORIRAV_FillObjectCombo = 39,     /* window: A1 combo box widget, A2 object to select or none, A3 include-delay byte */
    DORIRAV_GetComboSelection = 40,   /* window: A1 combo box widget; R item or none */
    DORIRAV_GetListSelection = 41,    /* window: A1 list widget; R item or none */
    DORIRAV_SelectInCombo = 42,       /* window: A1 combo box widget, A2 item */
    DORIRAV_AddModel = 43,            /* A1 model */
    DORIRAV_DeleteModel = 44,         /* A1 model */
    DORIRAV_GetModelCount = 45,       /* R integer */
    DORIRAV_GetModel = 46,            /* A1 index; R model or none */
    DORIRAV_RunModel = 47,            /* A1 phase byte, A2 object, A3 run or none; R byte */
    DORIRAV_RunObjects = 48,          /* A1 phase byte, A2 run or none, A3 step key integer; R byte */
    DORIRAV_RunSystem = 49,           /* - */
    DORIRAV_RunObjectOf = 50,         /* A1 delay-pass byte, A2 phase byte, A4 run or none, A5 step key, A6 data instance; R byte */
    DORIRAV_RunSelectedObjects = 51,  /* A1 list of objects */
    DORIRAV_GetSymbolCount = 52,      /* R integer */
    DORIRAV_GetSymbol = 53,           /* A1 index; R symbol or none */
    DORIRAV_AddSymbol = 54,           /* A1 symbol */
    DORIRAV_DeleteSymbol = 55,        /* A1 symbol */
    DORIRAV_DeleteModelSymbols = 56,  /* A1 model */
    DORIRAV_GetDataTempCount = 57,    /* R integer */
    DORIRAV_GetDataTemp = 58,         /* A1 index; R data template or none */
    DORIRAV_AddDataTemp = 59,         /* A1 data template */
    DORIRAV_DeleteDataTemp = 60,      /* A1 data template */
    DORIRAV_FillDataTempList = 61,    /* window: A1 class, A2 list widget */
    DORIRAV_SetDefaultView = 62,      /* A1 data template, A2 kind byte (0 numeric, 1 graph, 2 map) */
    DORIRAV_GetDefaultView = 63,      /* A1 data template; R byte */
    DORIRAV_GetDataInstCount = 64,    /* R integer */
    DORIRAV_GetDataInst = 65,         /* A1 index; R data instance or none */
    DORIRAV_FindDataInst = 66,        /* A1 object, A2 data template; R data instance or none */
    DORIRAV_AddDataInst = 67,         /* A1 data instance */
    DORIRAV_GetDataLinkCount = 68,    /* R integer */
    DORIRAV_GetDataLink = 69,         /* A1 index; R data link or none */
    DORIRAV_GetLinksBetween = 70,     /* A1 source object, A2 destination object; R new list of links (FreeList) */
    DORIRAV_FindDataLink = 71,        /* A1 data link; R the project's link between the same data, or none */
    DORIRAV_AddDataLink = 72,         /* A1 data link; R integer 0 added, 1 circular, 2 invalid */
    DORIRAV_DeleteDataLink = 73,      /* A1 data link */
    DORIRAV_GetParseResCount = 74,    /* R integer */
    DORIRAV_GetParseRes = 75,         /* A1 index; R run value or none */
    DORIRAV_AddParseRes = 76,         /* A1 run value */
    DORIRAV_DeleteParseRes = 77,      /* A1 run value */
    DORIRAV_SaveRunValue = 78,        /* A1 data instance, A2 run */
    DORIRAV_GetParseLibCount = 79,    /* R integer */
    DORIRAV_GetParseLibByRunCode = 80, /* A1 run code; R run or none */
    DORIRAV_GetParseLib = 81,         /* A1 index; R run or none */
    DORIRAV_AddParseLib = 82,         /* A1 run */
    DORIRAV_DeleteParseLib = 83,      /* A1 run */
    DORIRAV_GetSaveValueCount = 84,   /* R integer */
    DORIRAV_GetSaveValue = 85,        /* A1 index; R save-value entry or none */
    DORIRAV_ClearSaveValues = 86,     /* - */
    DORIRAV_AddSaveValue = 87,        /* A1 save-value entry */
    DORIRAV_DeleteSaveValue = 88,     /* A1 save-value entry */
    DORIRAV_GetTemporalCount = 89,    /* R integer */
    DORIRAV_GetTemporal = 90,         /* A1 index; R temporal definition or none */
    DORIRAV_AddTemporal = 91,         /* A1 temporal definition */
    DORIRAV_GetValueCount = 92,       /* R integer */
    DORIRAV_GetValue = 93,            /* A1 index; R value or none */
    DORIRAV_AddValue = 94,            /* A1 value */
    DORIRAV_DeleteValue = 95,         /* A1 value (a free value from TextToValue is freed) */
    DORIRAV_Notify = 96,              /* A1 change byte, A2 item kind byte, A3 item or none, A4 column, A5 row */
    DORIRAV_GetBaseName = 97,         /* A1 file name; R text */
    DORIRAV_OpenCompileLog = 98,      /* - */
    DORIRAV_WriteCompileLog = 99,     /* A1 text */
    DORIRAV_CloseCompileLog = 100,    /* - */
    DORIRAV_ClearProject = 101,       /* - */
    DORIRAV_GetRunClock = 102,        /* not available */
    DORIRAV_CreatePredefinedItems = 103, /* - (ClearProject recreates them) */
    DORIRAV_GetObjectsNotToRun = 104, /* R new list of objects (FreeList) */
    DORIRAV_AddClassDialog = 105,     /* window: R new class or none */
    DORIRAV_EditClass = 106,          /* window: A1 class */
    DORIRAV_AddModelDialog = 107,     /* window: A1 class; R new model or none */
    DORIRAV_EditModel = 108,          /* window: A1 model */
    DORIRAV_OpenModelFormula = 109,   /* window: A1 model */
    DORIRAV_GotoFormulaPosition = 110, /* window: A1 model, A2 column, A3 line */
    DORIRAV_AddDataTemplate = 111,    /* window: A1 class; R new data template or none */
    DORIRAV_EditDataTemplate = 112,   /* window: A1 data template */
    DORIRAV_AddObject = 113,          /* window: A1 class, A2 parent object; R new object or none */
    DORIRAV_EditObject = 114,         /* window: A1 object */
    DORIRAV_EditRunProperties = 115,  /* window: A1 run */
    DORIRAV_OpenImportWizard = 116,   /* window: A1 data instance */
    DORIRAV_OpenRasterCopy = 117,     /* window: A1 view or none, A2 value, A3 title, A4 zoom steps */
    DORIRAV_EditTemporalInformation = 118, /* window: A1 value, A2 title */
    DORIRAV_EditLinks = 119,          /* window: A1 source object, A2 destination object, A3 source data, A4 destination data, A5 link */
    DORIRAV_EditSaveValues = 120,     /* window */
    DORIRAV_EditRunDescription = 121, /* window */
    DORIRAV_ResizeMatrix = 122,       /* window: A1 value */
    DORIRAV_CompileModel = 123,       /* A1 model, A2 mode byte (1 batch) */
    DORIRAV_ReportRunMessage = 124,   /* A1 category byte, A2 text */
    DORIRAV_LogSystemInfo = 125,      /* A1 text */
    DORIRAV_BeginProgress = 126,      /* A1 text, A2 maximum integer, A3 disable-window byte */
    DORIRAV_SetProgress = 127,        /* A1 position integer */
    DORIRAV_ShowStatus = 128,         /* A1 text */
    DORIRAV_EndProgress = 129,        /* A1 text */
    DORIRAV_OpenValueView = 130,      /* window: A1 value, A2 title; R view or none */
    DORIRAV_OpenNumericView = 131,    /* window: A1 value, A2 title; R view or none */
    DORIRAV_OpenRasterView = 132,     /* window: A1 value, A2 title; R view or none */
    DORIRAV_OpenGraphView = 133,      /* window: A1 value, A2 title; R view or none */
    DORIRAV_OpenObjectDataView = 134, /* window: A1 object; R view or none */
    DORIRAV_OpenSystemView = 135,     /* window: A1 parent object */
    DORIRAV_OpenMessageLog = 136,     /* window */
    DORIRAV_SaveProject = 137,        /* - */
    DORIRAV_ClearModified = 138,      /* - */
    DORIRAV_SaveProjectAs = 139,      /* A1 file name */
    DORIRAV_GetItemName = 140,        /* A1 item of any kind; R text (a value gives its location text) */
    DORIRAV_GetItemID = 141,          /* A1 class, object or run; R integer: class ID, object ID or run code */
    DORIRAV_GetInstanceValue = 142,   /* A1 data instance; R value */
    DORIRAV_SetValueFromText = 143,   /* A1 value, A2 text in the ValueToText form: the value takes its content */
    DORIRAV_GetValueElement = 144,    /* A1 value, A2 column, A3 row; R double */
    DORIRAV_SetValueElement = 145,    /* A1 value, A2 column, A3 row, A4 double */
    DORIRAV_GetValueSize = 146,       /* A1 value; R int32_t[2]: width, height */
    DORIRAV_GetListCount = 147,       /* A1 list; R integer */
    DORIRAV_GetListItem = 148,        /* A1 list, A2 index; R item or none (none too when it was deleted since) */
    DORIRAV_FreeList = 149,           /* A1 list */
    DORIRAV_FillClassArray = 150,     /* A1 skip-global byte; R DoriravRefArray: the classes a class choice offers */
    DORIRAV_FillModelArray = 151,     /* A1 class; R DoriravRefArray: the class's models */
    DORIRAV_FillObjectArray = 152,    /* A1 include-delay byte; R DoriravRefArray: the objects an object choice offers */
    DORIRAV_FillDataTempArray = 153,  /* A1 class; R DoriravRefArray: the class's data templates */
    DORIRAV_GetItemClass = 154,       /* A1 object, model or data template; R class */
    DORIRAV_GetInstanceParts = 155,   /* A1 data instance; R DoriravRefArray of 2: object, data template */
    DORIRAV_GetLinkEnds = 156,        /* A1 data link; R DoriravRefArray of 2: source instance, destination instance */
    DORIRAV_GetValueForm = 157,       /* A1 value; R DoriravByteResult of 2: kind (0 scalar, 1 matrix, 2 temporal), precision */
    DORIRAV_SetValueShape = 158,      /* A1 value, A2 width, A3 height, A4 precision byte: a matrix of that size and precision, zeros */
    DORIRAV_REQUEST_COUNT = 159
};

/* Value precisions (GetValueForm, SetValueShape). */
#define DORIRAV_PRECISION_BYTE 0
#define DORIRAV_PRECISION_INTEGER 1
#define DORIRAV_PRECISION_SINGLE 2
#define DORIRAV_PRECISION_DOUBLE 3

/* What every plug-in reports about itself. The strings are static UTF-8. */
typedef struct DoriravPluginInfo {
    int32_t abi_version; /* DORIRAV_PLUGIN_ABI_VERSION */
    int32_t kind;        /* DORIRAV_KIND_VIEW or DORIRAV_KIND_TOOL */
    const char *name;
    const char *author;
    const char *description;
} DoriravPluginInfo;

/* The host's calls into one plug-in view. `context` is the plug-in's own. */
typedef struct DoriravViewCallbacks {
    void *context;
    /* A change to the project (DORIRAV_CHANGE_*, DORIRAV_ITEM_*); item may be NULL. */
    void (*project_changed)(void *context, uint8_t change, uint8_t kind, DoriravRef item, int32_t column,
                            int32_t row);
    /* Pending edits must reach the project now (before runs and saves). */
    void (*commit_edits)(void *context);
    /* The bytes to keep in the desktop file, written as text results are
     * (the length set in full, at most capacity bytes written). */
    void (*save_desktop)(void *context, DoriravByteResult *bytes);
    /* The view's widget is being destroyed by the host: free the context. */
    void (*closed)(void *context);
} DoriravViewCallbacks;

#if defined(__GNUC__)
#define DORIRAV_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define DORIRAV_PLUGIN_EXPORT
#endif

/* Every plug-in: fill `info`; answer 0. */
DORIRAV_PLUGIN_EXPORT int32_t ViewInformation(DoriravPluginInfo *info);

/* Tools (kind 2): do the tool's job through `request`; answer 0 when done. */
DORIRAV_PLUGIN_EXPORT int32_t StartTool(DoriravRequest request);

/* Views (kind 1): create the view's widget (a QWidget, in the same Qt the
 * host uses) as a child of `parent_widget`, restoring from `desktop_bytes`
 * (NULL and 0 for a new view), fill `callbacks` and return the widget, or
 * NULL when no view can be made. */
DORIRAV_PLUGIN_EXPORT void *MakeView(DoriravRequest request, void *parent_widget, const uint8_t *desktop_bytes,
                                     int32_t desktop_length, DoriravViewCallbacks *callbacks);

/* Optional: a 20 x 20 PNG icon; `length` receives its size. */
DORIRAV_PLUGIN_EXPORT const uint8_t *ViewIcon(int32_t *length);

#ifdef __cplusplus
}
#endif

#endif /* DORIRAV_PLUGIN_H */
