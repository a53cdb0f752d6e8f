// tests/telemetry/class_resolve_test.cpp — class resolution on real directory trees, and its equivalence with
// the literal depth-first walk of the whole tree on generated ones.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/config_walk.h"
#include "support/temp_dir.h"
#include "telemetry/class_resolve.h"
#include "telemetry/telemetry.h"

namespace {

using testsupport::ChangeDir;
using testsupport::TempDir;

struct Case {
    const char* name;
    std::vector<std::string> files;  // below the working directory; a trailing '/' makes a directory
    const char* cls;
    const char* result;              // the class text afterwards
};

class ResolveClass : public ::testing::TestWithParam<Case> {};

TEST_P(ResolveClass, KeepsTheClassOrFallsBack) {
    TempDir dir;
    for (const std::string& f : GetParam().files) {
        if (f.back() == '/')
            dir.MakeDir(f);
        else
            dir.Write(f, "ClassName = x\n");
    }
    ChangeDir cd(dir.path());
    char cls[256];
    snprintf(cls, sizeof cls, "%s", GetParam().cls);
    flotilla::ResolveVesselClass(cls);
    EXPECT_STREQ(cls, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveClass,
    ::testing::Values(
        Case{"CaseIgnoredOnBothSides", {"config/TUG.CFG"}, "Tug", "Tug"},
        Case{"SubdirectoryNamedInTheClass", {"config/ships/probe.cfg"}, "Ships\\Probe", "Ships\\Probe"},
        Case{"SubdirectoryInMixedCase", {"config/ShIpS/PrObE.cFg"}, "ships\\PROBE", "ships\\PROBE"},
        Case{"SubdirectoryNotNamed", {"config/ships/probe.cfg"}, "Probe", "deltaglider"},
        Case{"DirectoryNamedLikeTheFileIsEntered", {"config/probe.cfg/"}, "probe", "deltaglider"},
        Case{"DotNamedDirectoryIsNoFile", {"config/.probe.cfg/"}, ".probe", "deltaglider"},
        Case{"NoConfigDirectory", {"other/Tug.cfg"}, "Tug", "deltaglider"},
        Case{"InsideADotDirectory", {"config/.hidden/tug.cfg"}, ".hidden\\Tug", "deltaglider"},
        Case{"WholeExtension", {"config/tug.cfgx", "config/tug"}, "Tug", "deltaglider"},
        Case{"ExtensionCarriedByTheClass", {"config/tug.cfg.cfg"}, "Tug.cfg", "Tug.cfg"},
        Case{"ForwardSlashIsNoSeparator", {"config/ships/probe.cfg"}, "ships/probe", "deltaglider"},
        Case{"DotDotCannotLeaveConfig", {"tug.cfg", "config/x/"}, "..\\Tug", "deltaglider"},
        Case{"DotDotBelowConfig", {"config/tug.cfg", "config/x/"}, "x\\..\\Tug", "deltaglider"},
        Case{"DriveRefused", {"config/c/tug.cfg", "c/tug.cfg"}, "c:Tug", "deltaglider"},
        Case{"RootRefused", {"config/tug.cfg"}, "\\Tug", "deltaglider"},
        // The host's own vessel folder comes first; the top folder still counts.
        Case{"InTheVesselFolder", {"config/Vessels/ShuttleA.cfg"}, "ShuttleA", "ShuttleA"},
        Case{"InTheVesselFolderAnyCase", {"config/vessels/SHUTTLEA.CFG"}, "ShuttleA", "ShuttleA"},
        Case{"VesselFolderWithSubfolder", {"config/Vessels/Station/ISS.cfg"}, "station\\iss", "station\\iss"},
        Case{"VesselFolderNamedInTheClass", {"config/Vessels/ShuttleA.cfg"}, "Vessels\\ShuttleA", "Vessels\\ShuttleA"},
        Case{"TopFolderWhenNotInVessels", {"config/Vessels/Other.cfg", "config/Tug.cfg"}, "Tug", "Tug"},
        Case{"MixedCaseFoundByListing", {"config/Vessels/DeltaGlider.cfg"}, "dELTAgLIDER", "dELTAgLIDER"},
        Case{"EmptyClass", {"config/.cfg"}, "", ""},
        // The ends of the alphabet, and the characters just beside them, which are no letters: '@' and '['
        // lie next to 'A' and 'Z', '`' and '{' next to 'a' and 'z'.
        Case{"LetterZInBothCases", {"config/zulu.cfg"}, "ZULU", "ZULU"},
        Case{"LetterZInADirectory", {"config/ZZ/zed.CFG"}, "zZ\\ZeD", "zZ\\ZeD"},
        Case{"LetterAInBothCases", {"config/Alpha.cfg"}, "aLPHA", "aLPHA"},
        Case{"BracketIsNoCapitalLetter", {"config/a{.cfg"}, "A[", "deltaglider"},
        Case{"AtSignIsNoCapitalLetter", {"config/`b.cfg"}, "@B", "deltaglider"},
        Case{"CaseVariantsAreEachCandidates", {"config/Ships/other.cfg", "config/SHIPS/probe.cfg"}, "ships\\probe",
             "ships\\probe"}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The answer says whether the class left in the buffer has a file: without one the host would end the program.
TEST(ResolveClassAnswer, FalseOnlyWhenNeitherTheClassNorTheFallbackHasAFile) {
    struct {
        std::vector<std::string> files;
        const char* cls;
        bool found;
    } cases[] = {
        {{"config/Vessels/Tug.cfg"}, "Tug", true},
        {{"config/Vessels/DeltaGlider.cfg"}, "Tug", true},
        {{"config/deltaglider.cfg"}, "..\\config\\deltaglider", true},
        {{"config/Tug.cfg"}, "Probe", false},
        {{"config/Vessels/"}, "deltaglider", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const std::string& f : c.files) {
            if (f.back() == '/')
                dir.MakeDir(f);
            else
                dir.Write(f, "");
        }
        ChangeDir cd(dir.path());
        char cls[256];
        snprintf(cls, sizeof cls, "%s", c.cls);
        EXPECT_EQ(flotilla::ResolveVesselClass(cls), c.found) << c.cls;
    }
}

// The target "config\<class>.cfg" is built in 128 bytes: a longer class has no file.
TEST(ResolveClassLong, LongestClassThatFitsAndOneMore) {
    TempDir dir;
    dir.Write("config/" + std::string(116, 'a') + ".cfg", "");
    dir.Write("config/" + std::string(117, 'a') + ".cfg", "");
    ChangeDir cd(dir.path());
    std::string fits(116, 'A'), over(117, 'A');
    char cls[256];
    snprintf(cls, sizeof cls, "%s", fits.c_str());
    flotilla::ResolveVesselClass(cls);
    EXPECT_EQ(std::string(cls), fits);
    snprintf(cls, sizeof cls, "%s", over.c_str());
    flotilla::ResolveVesselClass(cls);
    EXPECT_STREQ(cls, "deltaglider");
}

// Generated trees: mixed-case names, case variants of one name, dot-directories, directories named like files,
// files deep in subdirectories; classes asked for are taken from the tree (re-cased) and made up.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    void Build(const TempDir& dir, const std::string& at, std::string logical, int depth) {
        int entries = Pick(1, depth == 0 ? 12 : 6);
        for (int i = 0; i < entries; ++i) {
            std::string name = Name();
            std::string below = logical.empty() ? "" : logical + "\\";
            int kind = Pick(0, 9);
            if (kind <= 4) {  // a configuration file, sometimes with a case variant beside it
                std::string file = name + (Pick(0, 5) == 0 ? ".CFG" : ".cfg");
                if (Put(dir, at + "/" + file)) Remember(below + file);
                if (Pick(0, 2) == 0) Put(dir, at + "/" + Recase(file));
            } else if (kind == 5) {  // a file that is no class file
                Put(dir, at + "/" + name + ".txt");
            } else if (kind == 6) {  // a directory named like a file, or a dot-directory, holding a class file
                std::string d = Pick(0, 1) ? name + ".cfg" : "." + name + (Pick(0, 1) ? ".cfg" : "");
                if (Put(dir, at + "/" + d + "/" + name + ".cfg")) {
                    Remember(below + d);
                    Remember(below + d + "\\" + name + ".cfg");
                }
            } else if (depth < 4) {  // a subdirectory, sometimes a second one differing only in case
                Build(dir, at + "/" + name, below + name, depth + 1);
                if (kind == 9) Build(dir, at + "/" + Recase(name), below + name, depth + 1);
            }
        }
    }

    // Classes to ask for: each remembered path as a class (".cfg" cut where present), re-cased, plus misses.
    std::vector<std::string> Queries() {
        std::vector<std::string> q;
        for (const std::string& p : paths_) {
            std::string cls = p;
            if (cls.size() > 4 && (cls.compare(cls.size() - 4, 4, ".cfg") == 0 || cls.compare(cls.size() - 4, 4, ".CFG") == 0))
                cls.resize(cls.size() - 4);
            q.push_back(Recase(cls));
            size_t slash = cls.rfind('\\');
            if (slash != std::string::npos) q.push_back(cls.substr(slash + 1));  // without its subdirectory
            q.push_back(cls + "x");
        }
        return q;
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::string Name() {
        static const char* stems[] = {"Ships", "probe", "Tug", "dg", "XR2", "atlantis", "Moon", "sub", "a_b", "Zz"};
        return stems[Pick(0, 9)] + std::string(Pick(0, 1) ? "" : std::to_string(Pick(0, 3)));
    }
    std::string Recase(std::string s) {
        for (char& c : s)
            if (isalpha(static_cast<unsigned char>(c)) && Pick(0, 1)) c = static_cast<char>(isupper(c) ? tolower(c) : toupper(c));
        return s;
    }
    void Remember(const std::string& p) { paths_.push_back(p); }
    // A name already taken by a file where a directory is wanted, or the reverse, is passed over.
    static bool Put(const TempDir& dir, const std::string& file) {
        try {
            dir.Write(file, "");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::mt19937 rng_;
    std::vector<std::string> paths_;
};

TEST(ResolveDifferential, AgreesWithTheLiteralWalkOnGeneratedTrees) {
    int found = 0, missed = 0, asked = 0;
    for (unsigned seed = 1; seed <= 24; ++seed) {
        TempDir dir;
        Generator g(seed);
        g.Build(dir, "config", "", 0);
        std::string root = dir.path() + "/config";
        for (const std::string& cls : g.Queries()) {
            bool literal = testsupport::ConfigWalk().Find(root.c_str(), cls.c_str());
            ++asked;
            ASSERT_EQ(flotilla::HasClassFile(root.c_str(), cls.c_str()), literal) << "seed " << seed << " class " << cls;
            (literal ? found : missed)++;
        }
    }
    // Both outcomes occur in numbers, or the comparison proves little.
    EXPECT_GT(found, 200);
    EXPECT_GT(missed, 200);
    printf("%d classes asked, %d found\n", asked, found);
}

}  // namespace
