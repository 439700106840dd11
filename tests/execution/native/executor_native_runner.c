/* Runs one compiled model image on the processor and logs its library calls,
 * for comparison with the executor. Build with -m32.
 *
 * Usage: executor_native_runner SCRIPT
 * The script is text: "entry" and the entry's code offset; "arguments" and,
 * for each of the 80 library entries, the number of stack words it removes
 * (-1 for the entry whose slot holds the current-line address); "answers", a
 * count and the words Test answers in turn (0 once they run out); "image",
 * the slot count, the byte count and the bytes in hexadecimal; "values" and
 * the words of the slots after the library slots.
 *
 * Output: one line "call ENTRY LINE ARGUMENT..." per library call, arguments
 * in pushed order and LINE the current line at the call, then "eax VALUE".
 * Every other entry answers 0x5A000000 + its number. */

#define _DEFAULT_SOURCE

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

enum { kEntryCount = 80, kTestEntry = 13, kMaxArguments = 8, kMaxCalls = 100000, kMaxAnswers = 1000 };
enum { kThunkBytes = 32 };

typedef struct {
    uint32_t entry;
    int32_t line;
    int count;
    uint32_t arguments[kMaxArguments];
} Call;

static Call calls[kMaxCalls];
static int callCount;
static int32_t currentLine;
static int argumentCounts[kEntryCount];
static uint32_t answers[kMaxAnswers];
static int answerCount;
static int nextAnswer;

static void Fail(const char* message) {
    fprintf(stderr, "executor_native_runner: %s\n", message);
    exit(2);
}

/* Called by an entry's thunk with the address of the last word pushed. */
__attribute__((force_align_arg_pointer, used)) static uint32_t Handle(uint32_t entry, const uint32_t* top) {
    if (callCount == kMaxCalls) Fail("too many calls");
    Call* call = &calls[callCount++];
    call->entry = entry;
    call->line = currentLine;
    call->count = argumentCounts[entry];
    for (int index = 0; index < call->count; ++index) call->arguments[index] = top[call->count - 1 - index];
    if (entry != kTestEntry) return 0x5A000000u + entry;
    return nextAnswer < answerCount ? answers[nextAnswer++] : 0;
}

/* lea eax, [esp+4]; push eax; push ENTRY; mov eax, Handle; call eax;
 * add esp, 8; ret 4 * ARGUMENTS: a callee-cleans routine for one entry. */
static void WriteThunk(uint8_t* thunk, uint32_t entry, int argumentCount) {
    uint32_t handle = (uint32_t)(uintptr_t)&Handle;
    uint16_t removed = (uint16_t)(4 * argumentCount);
    uint8_t code[] = {0x8D, 0x44, 0x24, 0x04, 0x50, 0x68, 0, 0, 0, 0, 0xB8, 0, 0, 0, 0,
                      0xFF, 0xD0, 0x83, 0xC4, 0x08, 0xC2, 0, 0};
    memcpy(code + 6, &entry, 4);
    memcpy(code + 11, &handle, 4);
    memcpy(code + 21, &removed, 2);
    memcpy(thunk, code, sizeof code);
}

static uint32_t CallModel(uint32_t* slotTable, uint8_t* target) {
    uint32_t eax;
    __asm__ volatile("call *%%ecx"
                     : "=a"(eax), "+D"(slotTable), "+c"(target)
                     :
                     : "edx", "memory", "cc");
    return eax;
}

static void Expect(FILE* script, const char* word) {
    char read[32];
    if (fscanf(script, "%31s", read) != 1 || strcmp(read, word) != 0) Fail("malformed script");
}

static long long ReadNumber(FILE* script, long long low, long long high) {
    long long value;
    if (fscanf(script, "%lli", &value) != 1 || value < low || value > high) Fail("malformed script");
    return value;
}

int main(int argc, char** argv) {
    if (argc != 2) Fail("usage: executor_native_runner SCRIPT");
    FILE* script = fopen(argv[1], "r");
    if (script == NULL) Fail("cannot open the script");

    Expect(script, "entry");
    long long entry = ReadNumber(script, 0, 1LL << 24);
    Expect(script, "arguments");
    for (int index = 0; index < kEntryCount; ++index) {
        argumentCounts[index] = (int)ReadNumber(script, -1, kMaxArguments);
    }
    Expect(script, "answers");
    answerCount = (int)ReadNumber(script, 0, kMaxAnswers);
    for (int index = 0; index < answerCount; ++index) answers[index] = (uint32_t)ReadNumber(script, 0, 0xFFFFFFFFLL);
    Expect(script, "image");
    long long slotCount = ReadNumber(script, kEntryCount, 1LL << 20);
    long long size = ReadNumber(script, 4 * slotCount, 1LL << 24);
    if (entry >= size - 4 * slotCount) Fail("entry outside the code");

    size_t thunks = (size_t)(size + 15) & ~(size_t)15;
    uint8_t* memory = mmap(NULL, thunks + kEntryCount * kThunkBytes, PROT_READ | PROT_WRITE | PROT_EXEC,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) Fail("cannot map executable memory");
    for (long long index = 0; index < size; ++index) memory[index] = (uint8_t)ReadNumber(script, 0, 255);
    uint32_t* slots = (uint32_t*)memory;
    for (int index = 0; index < kEntryCount; ++index) {
        uint8_t* thunk = memory + thunks + index * kThunkBytes;
        if (argumentCounts[index] < 0) {
            slots[index] = (uint32_t)(uintptr_t)&currentLine;
        } else {
            WriteThunk(thunk, (uint32_t)index, argumentCounts[index]);
            slots[index] = (uint32_t)(uintptr_t)thunk;
        }
    }
    Expect(script, "values");
    for (long long index = kEntryCount; index < slotCount; ++index) {
        slots[index] = (uint32_t)ReadNumber(script, 0, 0xFFFFFFFFLL);
    }
    fclose(script);

    uint32_t eax = CallModel(slots, memory + 4 * slotCount + entry);
    for (int index = 0; index < callCount; ++index) {
        printf("call %u %d", calls[index].entry, calls[index].line);
        for (int argument = 0; argument < calls[index].count; ++argument) {
            printf(" %u", calls[index].arguments[argument]);
        }
        printf("\n");
    }
    printf("eax %u\n", eax);
    return 0;
}
