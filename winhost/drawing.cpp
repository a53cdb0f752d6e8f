// winhost/drawing.cpp — what the page drew: its TextOutA calls are passed through a recorder (the module's
// import of them is pointed at it) and land on the real memory device context as well.
#include <stdio.h>
#include <string.h>

#include "winhost/host.h"

namespace winhost {
namespace {

// Each drawing keeps at most this many texts; later TextOutA calls still reach the device context
// but are not recorded until ClearRecord resets the count.
constexpr int kMaxRuns = 64;
// A recorded text, and the title, keeps at most 127 characters plus its terminator.
constexpr int kRunSize = 128;

struct Run {
    COLORREF colour;
    int x, y;
    char text[kRunSize];
};

char title[kRunSize];
Run runs[kMaxRuns];
int runCount = 0;

typedef BOOL(WINAPI* TextOutFn)(HDC, int, int, LPCSTR, int);
// The function the import slot held before RecordTextCalls replaced it; RecordTextOut forwards
// every call here, so it must be set before the module draws.
TextOutFn realTextOut = nullptr;

BOOL WINAPI RecordTextOut(HDC hdc, int x, int y, LPCSTR text, int length) {
    // A null text or a length of 0 or less is not recorded but is still passed on.
    if (runCount < kMaxRuns && text && length > 0) {
        Run& r = runs[runCount++];
        r.colour = GetTextColor(hdc);  // the colour in force on the device context, as it will show
        r.x = x;
        r.y = y;
        // A 200-character call gives n = 127, so text[0..126] is copied and text[127] ends it.
        int n = length < kRunSize - 1 ? length : kRunSize - 1;
        memcpy(r.text, text, static_cast<size_t>(n));
        r.text[n] = '\0';
    }
    return realTextOut(hdc, x, y, text, length);
}

// The import address slot through which module calls dll!function, or null.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
    // All offsets in the PE headers are relative to the loaded image's base.
    BYTE* base = reinterpret_cast<BYTE*>(module);
    IMAGE_DOS_HEADER* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    IMAGE_NT_HEADERS* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return nullptr;
    IMAGE_IMPORT_DESCRIPTOR* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
    // The descriptor list ends with an entry whose Name is 0.
    for (; desc->Name; ++desc) {
        if (_stricmp(reinterpret_cast<char*>(base + desc->Name), dll) != 0) continue;
        IMAGE_THUNK_DATA* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
        // The names come from OriginalFirstThunk, since FirstThunk's entries hold resolved
        // addresses once loaded; without OriginalFirstThunk, FirstThunk is read for both.
        IMAGE_THUNK_DATA* names =
            reinterpret_cast<IMAGE_THUNK_DATA*>(base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk));
        for (; names->u1.AddressOfData; ++names, ++slot) {
            // Ordinal imports carry no name; slot still advances so it stays paired with names.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            IMAGE_IMPORT_BY_NAME* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slot->u1.Function);
        }
    }
    return nullptr;
}

// Replaces CR and LF in place so each record prints as one output line.
void OneLine(char* text) {
    for (; *text; ++text)
        if (*text == '\r' || *text == '\n') *text = ' ';
}

}  // namespace

bool RecordTextCalls(HMODULE module) {
    void** slot = ImportSlot(module, "gdi32.dll", "TextOutA");
    if (!slot) return false;
    DWORD old;
    // The slot is made writable only for the one pointer write; the old protection goes back
    // afterwards.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return false;
    realTextOut = reinterpret_cast<TextOutFn>(*slot);
    *slot = reinterpret_cast<void*>(&RecordTextOut);
    VirtualProtect(slot, sizeof *slot, old, &old);
    return true;
}

// Only the count is reset; old texts stay in the array but are no longer printed.
void ClearRecord() {
    title[0] = '\0';
    runCount = 0;
}

void RecordTitle(const char* text) { snprintf(title, sizeof title, "%s", text); }

// OneLine rewrites the stored title and texts in place.
void PrintPage() {
    OneLine(title);
    Say("%s\n", title);
    for (int i = 0; i < runCount; ++i) {
        OneLine(runs[i].text);
        COLORREF c = runs[i].colour;
        // A COLORREF keeps red in its low byte, so 0x000000FF prints as #FF0000.
        Say("#%02X%02X%02X %s\n", GetRValue(c), GetGValue(c), GetBValue(c), runs[i].text);
    }
    Say("end of page\n");
}

}  // namespace winhost
