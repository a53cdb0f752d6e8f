// tests/windows/dir_test.cpp — directory enumeration with the Windows find calls, and the class-file search
// that walks the configuration tree with it.
#include <algorithm>
#include <string>
#include <vector>

#include "check.h"
#include "platform/dirlist.h"
#include "telemetry/class_resolve.h"

using namespace flotilla;
using wintest::Fail;

namespace {

// Every entry of dir as "name" or "name/" for a folder, sorted; "<cannot open>" when Open fails.
std::vector<std::string> Entries(const std::string& dir) {
    DirList list;
    // A failed Open gives one marker entry instead of an empty list, so a test that compares the
    // joined string shows the failure in its message.
    if (!list.Open(dir.c_str())) return {"<cannot open>"};
    std::vector<std::string> out;
    DirEntry e;
    while (list.Next(e)) out.push_back(std::string(e.name) + (e.isDirectory ? "/" : ""));
    // The find calls promise no order, so the entries are sorted before they are compared; byte
    // order puts "../" before "./" ('.' sorts below '/') and upper case before lower, hence
    // "DeltaGlider.cfg Vessels/ shuttlea.CFG".
    std::sort(out.begin(), out.end());
    return out;
}

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    // Blanks go only between entries, so {"a", "b"} gives "a b" and an empty vector gives "".
    for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

void ListsFilesAndFolders() {
    wintest::MakeDir("config");
    wintest::MakeDir("config\\Vessels");
    wintest::WriteFile("config\\DeltaGlider.cfg", "ClassName = DeltaGlider\r\n");
    // The upper-case extension must come back as written, so the listing keeps each name's letter
    // case.
    wintest::WriteFile("config\\shuttlea.CFG", "");
    // Relative and absolute paths both work; "." and ".." come with the rest.
    CHECK_EQ_STR(Join(Entries("config")), "../ ./ DeltaGlider.cfg Vessels/ shuttlea.CFG");
    CHECK_EQ_STR(Join(Entries(wintest::CaseDir() + "\\config")), "../ ./ DeltaGlider.cfg Vessels/ shuttlea.CFG");
    // An empty folder still lists its "." and ".." entries.
    CHECK_EQ_STR(Join(Entries("config\\Vessels")), "../ ./");
}

void RefusesWhatItCannotOpen() {
    wintest::WriteFile("plain.txt", "x");
    const std::string tooLong(400, 'd');
    // Each case must fail at Open and also at the Next that follows, so Next on a list that never
    // opened has to return false.
    const char* cases[] = {"missing", "plain.txt", tooLong.c_str(), "missing\\deeper"};
    for (const char* dir : cases) {
        DirList list;
        bool opened = list.Open(dir);
        DirEntry e;
        bool next = list.Next(e);
        // Only the first 20 characters are shown, which keeps the 400-character name from flooding
        // the failure line.
        if (opened || next) Fail(__FILE__, __LINE__, "opened \"" + std::string(dir).substr(0, 20) + "\"");
    }
}

void ReopensAndClosesSafely() {
    wintest::MakeDir("a");
    wintest::MakeDir("b");
    wintest::WriteFile("b\\only.cfg", "");
    DirList list;
    CHECK(list.Open("a"));
    CHECK(list.Open("b"));  // the first enumeration is released, the second one starts from its first entry
    std::vector<std::string> names;
    DirEntry e;
    while (list.Next(e)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    CHECK_EQ_STR(Join(names), ". .. only.cfg");
    CHECK(!list.Next(e));
    list.Close();
    // A second Close must do nothing, and Next after Close stays false.
    list.Close();
    CHECK(!list.Next(e));
}

void FindsClassFilesInAnyLetterCase() {
    wintest::MakeDir("config");
    wintest::MakeDir("config\\Vessels");
    wintest::MakeDir("config\\Vessels\\Station");
    wintest::MakeDir("config\\.hidden");
    wintest::WriteFile("config\\DeltaGlider.cfg", "");
    wintest::WriteFile("config\\Vessels\\ShuttleA.CFG", "");
    wintest::WriteFile("config\\Vessels\\Station\\ISS.cfg", "");
    wintest::WriteFile("config\\.hidden\\secret.cfg", "");
    struct {
        const char* cls;
        bool found;
    } cases[] = {
        {"DeltaGlider", true},          {"deltaglider", true},         {"Vessels\\ShuttleA", true},
        {"VESSELS\\shuttlea", true},    {"Vessels\\Station\\iss", true}, {"ShuttleA", true},
        {"station\\ISS", true},         {"Vessels\\Missing", false},    {".hidden\\secret", false},
        {"Vessels", false},             {"..\\config\\DeltaGlider", false}, {"C:DeltaGlider", false},
        {"\\config\\DeltaGlider", false}, {"Vessels/ShuttleA", false},
    };
    for (const auto& c : cases) {
        // Class names carry no extension and match in any letter case, and a bare "ShuttleA" is
        // found in a subfolder; a dot folder, a folder name, "..", a drive, a leading backslash or
        // a forward slash must not match.
        bool found = HasClassFile("config", c.cls);
        if (found != c.found)
            Fail(__FILE__, __LINE__, std::string(c.cls) + (found ? ": found but should not be" : ": not found"));
    }
}

}  // namespace

// extern gives the const table external linkage so that main.cpp can reach it.
extern const wintest::Case kDirCases[] = {
    {"dir: lists files and folders", ListsFilesAndFolders},
    {"dir: refuses what it cannot open", RefusesWhatItCannotOpen},
    {"dir: reopens and closes safely", ReopensAndClosesSafely},
    {"dir: finds class files in any letter case", FindsClassFilesInAnyLetterCase},
};
// The count comes from sizeof, so a new row needs no other change.
extern const int kDirCaseCount = sizeof kDirCases / sizeof kDirCases[0];
