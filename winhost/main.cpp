// winhost/main.cpp — Orbiter.exe, the Windows test host: options, loading the module, the run and the unload.
//
//   Orbiter.exe [--module DLL] [--scenario FILE] [--script FILE|-] [--size WIDTHxHEIGHT]
//
// Loads the module (default Modules\Plugin\flotilla.dll) with LoadLibrary, so that its own DLL entry point
// starts it as in the simulator; adds the scenario's vessels (default scene.txt); starts the session
// (opcOpenRenderViewport); opens the module's page on display 0 (a module without one runs on without it);
// then runs frames and the script (default: standard input). At the end the session ends (pages closed,
// vessels destroyed) and the module is unloaded. Replies to "state" and "page" go to standard output, events
// and the host's log lines to standard error. A crash in the module ends the run with exit code 5; a vessel
// class without a class file ends it with exit code 1, as in the simulator.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "winhost/host.h"

namespace winhost {

void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
}

void Note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fflush(stderr);
}

namespace {

struct Options {
    const char* module = "Modules\\Plugin\\flotilla.dll";
    const char* scenario = "scene.txt";
    const char* script = "-";
    unsigned long width = 256, height = 256;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc % 2 == 0) return false;  // options come in pairs: a name and its value
    for (int i = 1; i < argc; i += 2) {
        const char* name = argv[i];
        const char* value = argv[i + 1];
        if (strcmp(name, "--module") == 0) o.module = value;
        else if (strcmp(name, "--scenario") == 0) o.scenario = value;
        else if (strcmp(name, "--script") == 0) o.script = value;
        else if (strcmp(name, "--size") != 0 || sscanf(value, "%lux%lu", &o.width, &o.height) != 2) return false;
    }
    return o.width > 0 && o.width < 4096 && o.height > 0 && o.height < 4096;
}

// A fault in the module ends the run at once with its code and address, instead of leaving the test waiting
// on a debugger that nobody sees.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    Note("host: crashed: exception 0x%08lX at %p\n", static_cast<unsigned long>(r->ExceptionCode), r->ExceptionAddress);
    ExitProcess(5);
}

const char* modulePath = nullptr;
HMODULE module = nullptr;
char scenarioPath[MAX_PATH];
DWORD pageWidth = 0, pageHeight = 0;

bool LoadModule() {
    module = LoadLibraryA(modulePath);
    if (!module) {
        Note("host: cannot load %s (error %lu)\n", modulePath, GetLastError());
        return false;
    }
    if (!BindFrameCalls(module)) Note("host: the module has no per-frame entry point\n");
    if (!RecordTextCalls(module)) Note("host: the module draws no text through gdi32\n");
    return true;
}

// The module's pages go while its code is still there; its own DLL entry point runs its exit.
void UnloadModule() {
    if (!module) return;
    CloseAllPages();
    BindFrameCalls(nullptr);
    FreeLibrary(module);
    module = nullptr;
    Note("host: unloaded the module\n");
}

}  // namespace

bool ReloadModule() {
    UnloadModule();
    return LoadModule();
}

bool StartScene(const char* scenario) {
    EndSession();
    if (scenario) snprintf(scenarioPath, sizeof scenarioPath, "%s", scenario);
    if (!LoadScenario(scenarioPath)) return false;
    StartSession();
    if (!OpenPage(0, pageWidth, pageHeight)) Note("host: running without the page\n");
    return true;
}

}  // namespace winhost

using namespace winhost;

int HostMain(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Note("usage: Orbiter.exe [--module DLL] [--scenario FILE] [--script FILE|-] [--size WIDTHxHEIGHT]\n");
        return 2;
    }
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(ReportCrash);
    RealSeconds();  // the real clock starts here
    modulePath = options.module;
    pageWidth = options.width;
    pageHeight = options.height;
    SetPageSize(options.width, options.height);
    if (!LoadModule()) return 3;
    if (!OpenScript(options.script) || !StartScene(options.scenario)) return 2;
    int result = RunScript();
    EndSession();
    UnloadModule();
    Note("host: done\n");
    return result;
}
