// tests/hostprog/host_process_test.cpp — the real flotilla-host with the real plug-in: command line, scenario,
// script, state and page output, exit codes.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "host_fixture.h"
#include "sim/sim.h"

namespace hosttest {
namespace {

// A has no BODY line and comes out on Earth; "# m/s" shows that a trailing comment after the
// numbers is accepted. B has no VEL or PORTS and its state shows zero velocity and one port slot.
const char* kTwoShips =
    "VESSEL A DeltaGlider\n"
    "  POS 6771000 0 0\n"
    "  VEL 0 7672.5 0   # m/s\n"
    "  AVEL 0 0.25 0\n"
    "  PORTS 2\n"
    "END\n"
    "VESSEL B ShuttlePB\n"
    "  BODY Moon\n"
    "  POS 1737000 0 0\n"
    "  ORI 0.5 0 0\n"
    "  LANDED\n"
    "  FOCUS\n"
    "END\n";

// Keeps only the state lines whose JSON starts with this name field; rfind at position 0 is a
// prefix test. Page lines start with the title or a colour, so they never match.
std::vector<std::string> StateLinesOf(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind("{\"name\":\"" + name + "\"", 0) == 0) out.push_back(l);
    return out;
}

// The number after "key":[ at position index of the array.
double ArrayNumber(const std::string& json, const std::string& key, int index) {
    size_t p = json.find("\"" + key + "\":[");
    // NaN fails any EXPECT_EQ, since it compares unequal to everything, so a missing key fails the
    // test instead of matching 0.
    if (p == std::string::npos) return NAN;
    p = json.find('[', p) + 1;
    // For "vel":[0,7672.5,0] and index 1, p moves past one comma and strtod then reads 7672.5,
    // stopping at the next comma.
    for (int i = 0; i < index; ++i) p = json.find(',', p) + 1;
    return std::strtod(json.c_str() + p, nullptr);
}

TEST_F(HostTest, HelpDocumentsOptionsScenarioAndCommands) {
    ProcessResult r = Host({"--help"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* word : {"--module", "--scenario", "--virtual", "--run-for", "--headless", "--script", "--size",
                             "--help", "VESSEL", "BODY", "POS", "VEL", "ORI", "AVEL", "PORTS", "LANDED", "FOCUS",
                             "END", "advance", "key", "open", "close", "focus", "thrust", "dock", "undock", "land",
                             "lift", "delete", "state", "page", "wait-log", "quit"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    // flotilla.log is taken as the sign that the module was loaded, so --help must return before
    // loading.
    EXPECT_FALSE(Exists("flotilla.log"));
}

// Command-line errors give exit code 2, and the message must name the option or value that was
// wrong.
TEST_F(HostTest, BadCommandLineExitsWithCode2BeforeLoading) {
    const struct {
        std::vector<std::string> args;
        const char* fragment;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--headless", "--size", "big"}, "--size"},
        {{"--script"}, "--script needs a value"},
    };
    for (const auto& c : cases) {
        ProcessResult r = Host(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    }
    EXPECT_FALSE(Exists("flotilla.log"));
    // config is where a run writes the class file, so its absence shows that no scene was set up
    // either.
    EXPECT_FALSE(Exists("config"));
}

// Scenario errors give exit code 3 and are reported as "file:line:" with nothing on stdout. The
// line is where the fault is found: the second VESSEL line for a duplicate, the last line read for
// a missing END, and the END line for a missing POS.
TEST_F(HostTest, BadScenarioIsReportedWithFileAndLineBeforeLoading) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"VESSEL A X\n  POS 1 2 3\n  WARP 9\nEND\n", "scn.txt:3: unknown keyword 'WARP'"},
        {"VESSEL A X\n  POS 1 2\nEND\n", "scn.txt:2: POS needs 3 numbers, got 2"},
        {"VESSEL A X\n  POS 1 2 3\n  VEL 0 nan 0\nEND\n", "scn.txt:3: VEL: 'nan' is not a finite number"},
        {"VESSEL A X\n  BODY Pluto\n  POS 1 2 3\nEND\n", "scn.txt:2: unknown body 'Pluto'"},
        {"VESSEL A X\n POS 1 2 3\nEND\nVESSEL A Y\n POS 1 2 3\nEND\n", "scn.txt:4: duplicate vessel name 'A'"},
        {"VESSEL A X\n  POS 1 2 3\n", "scn.txt:2: missing END for vessel A"},
        {"VESSEL A X\n  VEL 1 2 3\nEND\n", "scn.txt:3: POS missing for vessel A"},
        {"# comment\nLANDED\n", "scn.txt:2: 'LANDED' outside a VESSEL block"},
    };
    for (const auto& c : cases) {
        Write("scn.txt", c.text);
        ProcessResult r = Host({"--headless", "--virtual", "--scenario", "scn.txt"});
        EXPECT_EQ(r.exitCode, 3) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "want: " << c.message << "\ngot: " << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(Exists("flotilla.log")) << "the module was loaded despite a bad scenario";

    // An unreadable scenario also exits 3, but its message has no line number.
    ProcessResult missing = Host({"--headless", "--scenario", "nowhere.txt"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find("nowhere.txt: cannot read"), std::string::npos) << missing.err;
}

// Script errors give exit code 4. Syntax and range errors are found before loading; unknown names
// and ports only show up while the run is going, after the log exists.
TEST_F(HostTest, BadScriptLinesAreReportedWithTheirLine) {
    WriteSettings("Ace");
    Write("scn.txt", kTwoShips);
    const struct {
        const char* script;
        const char* message;
        bool loaded;  // a run-time failure comes after the module was loaded
    } cases[] = {
        {"state\n# note\nfly A\n", "script:3: unknown command 'fly'", false},
        {"advance\n", "script:1: usage: advance SECONDS", false},
        {"thrust A main 2\n", "script:1: thrust level must be a number from 0 to 1", false},
        {"open 9\n", "script:1: display must be 0 to 3", false},
        {"state\nfocus Nobody\n", "script:2: no vessel named 'Nobody'", true},
        {"thrust Ghost main 1\n", "script:1: no vessel named 'Ghost'", true},
        {"dock A 5 B\n", "script:1: A has no port 5", true},
        {"dock A 0 B\ndock A 1 B\n", "script:2: B has no free port", true},
        {"undock B 3\n", "script:1: B has no port 3", true},
        {"delete A\nadvance 0.1\nland A\n", "script:3: no vessel named 'A'", true},  // gone at the frame's end
    };
    for (const auto& c : cases) {
        // All cases share one directory, so the previous case's log is removed first; otherwise
        // Exists would see it.
        std::filesystem::remove(std::filesystem::path(Dir()) / "flotilla.log");
        Write("script.txt", c.script);
        ProcessResult r = Host({"--headless", "--virtual", "--scenario", "scn.txt", "--script", "script.txt"});
        EXPECT_EQ(r.exitCode, 4) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "want: " << c.message << "\ngot: " << r.err;
        EXPECT_EQ(Exists("flotilla.log"), c.loaded) << c.script;
    }
}

// Each state command prints one line per vessel, so three state commands give three lines for A
// and three for B. With --no-motion the first state line for A must match the scenario digit for
// digit.
TEST_F(HostTest, HeadlessRunShowsStatesDockingAndThePage) {
    WriteSettings("Ace");
    Write("scn.txt", kTwoShips);
    Write("script.txt",
          "state\n"
          "dock A 1 B\n"
          "state\n"
          "key 47\n"
          "page\n"
          "undock A 1\n"
          "lift B\n"
          "state\n");
    ProcessResult r =
        Host({"--headless", "--virtual", "--no-motion", "--scenario", "scn.txt", "--script", "script.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);

    std::vector<std::string> a = StateLinesOf(lines, "A");
    ASSERT_EQ(a.size(), 3u) << r.out;
    // The docked array has one slot per port: PORTS 2 gives [null,null]. Orientation defaults to
    // zeros and landed to false.
    EXPECT_EQ(a[0],
              "{\"name\":\"A\",\"class\":\"DeltaGlider\",\"body\":\"Earth\",\"pos\":[6771000,0,0],"
              "\"vel\":[0,7672.5,0],\"avel\":[0,0.25,0],\"ori\":[0,0,0],\"landed\":false,\"docked\":[null,null]}");
    // "dock A 1 B" fills A's slot 1 and B's only slot, and each side names the other.
    EXPECT_NE(a[1].find("\"docked\":[null,\"B\"]"), std::string::npos) << a[1];
    EXPECT_NE(a[2].find("\"docked\":[null,null]"), std::string::npos) << a[2];

    std::vector<std::string> b = StateLinesOf(lines, "B");
    ASSERT_EQ(b.size(), 3u);
    for (const char* part : {"\"class\":\"ShuttlePB\"", "\"body\":\"Moon\"", "\"ori\":[0.5,0,0]",
                             "\"vel\":[0,0,0]", "\"landed\":true", "\"docked\":[null]"})
        EXPECT_NE(b[0].find(part), std::string::npos) << part << " in " << b[0];
    EXPECT_NE(b[1].find("\"docked\":[\"A\"]"), std::string::npos) << b[1];
    // lift B clears the landed flag that LANDED set in the scenario.
    EXPECT_NE(b[2].find("\"landed\":false"), std::string::npos) << b[2];

    // The page (from the script, then again at exit): the module's title with the nickname from
    // netMFD.ini, and key V's line in yellow naming the focus vessel.
    int titles = 0, switched = 0;
    for (const std::string& l : lines) {
        if (l == "kestrel's IRC - disconnected - Ace") ++titles;
        if (l == "#FFFF00 Switched to B") ++switched;
    }
    // The page is printed twice, once by the script's page command and once at exit. The exit copy
    // ends the output, so the last line is its final row.
    EXPECT_EQ(titles, 2) << r.out;
    EXPECT_EQ(switched, 2) << r.out;
    EXPECT_EQ(lines.back(), "#FFFF00 Switched to B");
}

// A FIFO where the settings file and the log should be: the module must not wait for a process at the
// other end, which never comes, or the host never gets past loading it.
TEST_F(HostTest, SettingsAndLogThatAreFifosDoNotHoldTheStart) {
    // mkfifo returns 0 on success; 0600 is read and write for the owner only.
    for (const char* name : {"netMFD.ini", "flotilla.log"})
        ASSERT_EQ(mkfifo((Dir() + "/" + name).c_str(), 0600), 0) << name;
    ProcessResult r = Host({"--headless", "--virtual", "--no-motion", "--script", "-"}, "advance 2\nstate\npage\n",
                           15000);
    ASSERT_FALSE(r.timedOut) << "the host hung at start-up";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    EXPECT_EQ(StateLinesOf(lines, "GL-01").size(), 1u) << r.out;
    int said = 0;
    for (const std::string& l : lines)
        if (l == "#FFFFFF netMFD.ini is not a regular file" || l == "#FFFFFF flotilla.log is not a regular file") ++said;
    // Two messages on each of two pages (the script's and the exit one) make four.
    EXPECT_EQ(said, 4) << "each line on the page from the script and at exit:\n" << r.out;
    // Because the settings could not be read, the title shows a nickname that no settings file
    // supplied.
    EXPECT_NE(r.out.find("kestrel's IRC - disconnected - StupidUser"), std::string::npos) << r.out;

    // Waiting for a line in a log that is a FIFO ends when its time is up, like any wait for a line that never comes.
    r = Host({"--headless", "--virtual", "--no-motion", "--script", "-"}, "wait-log Joined 1\n", 15000);
    ASSERT_FALSE(r.timedOut) << "wait-log hung on the FIFO";
    EXPECT_NE(r.err.find("wait-log: no line containing 'Joined' in flotilla.log after 1 s"), std::string::npos)
        << r.err;
}

TEST_F(HostTest, DefaultSceneIsOneDeltaGliderInA400KmOrbit) {
    WriteSettings("Ace");
    ProcessResult r = Host({"--headless", "--virtual", "--no-motion", "--script", "-"}, "state\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> gl = StateLinesOf(Lines(r.out), "GL-01");
    ASSERT_EQ(gl.size(), 1u) << r.out;
    EXPECT_NE(gl[0].find("\"class\":\"DeltaGlider\",\"body\":\"Earth\",\"pos\":[6771000,0,0]"), std::string::npos)
        << gl[0];
    // Speed of a circular orbit, sqrt(mu / r) with r = 6771000 m. It is compared with EXPECT_EQ,
    // not NEAR, so the host must compute it with the same formula.
    const double v = std::sqrt(sim::BodyMu(sim::Body("Earth")) / 6771000.0);
    EXPECT_EQ(ArrayNumber(gl[0], "vel", 0), 0.0);
    EXPECT_EQ(ArrayNumber(gl[0], "vel", 1), v);  // printed to round-trip exactly
    EXPECT_EQ(ArrayNumber(gl[0], "vel", 2), 0.0);
    // When no class file exists, a run writes a non-empty config/DeltaGlider.cfg.
    EXPECT_EQ(Read("config/DeltaGlider.cfg").empty(), false);

    // An existing class file is the user's: left as it is.
    Write("config/DeltaGlider.cfg", "mine\n");
    // This second run has no script, so it only starts and ends; that is enough to check that the
    // class file is not rewritten.
    ASSERT_EQ(Host({"--headless", "--virtual"}).exitCode, 0);
    EXPECT_EQ(Read("config/DeltaGlider.cfg"), "mine\n");
}

// Without --no-motion the vessel moves. 600 s out of a 5520 s orbit is about 39 degrees, so y is
// near 6771000 * sin 39 degrees, about 4.27e6 m. The radius must stay within 2 km of the start.
TEST_F(HostTest, DefaultSceneStaysInACircularOrbit) {
    WriteSettings("Ace");
    ProcessResult r = Host({"--headless", "--virtual", "--script", "-"}, "advance 600\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> gl = StateLinesOf(Lines(r.out), "GL-01");
    ASSERT_EQ(gl.size(), 1u) << r.out;
    const double x = ArrayNumber(gl[0], "pos", 0), y = ArrayNumber(gl[0], "pos", 1);
    EXPECT_GT(y, 4.0e6) << "ten minutes of a 92-minute orbit moves it well along";
    EXPECT_NEAR(std::hypot(x, y), 6771000.0, 2000.0) << gl[0];
}

// "--run-for 1" cuts off the 5 s advance partway, so the following state never prints. The page
// printed at exit then starts the output.
TEST_F(HostTest, RunForEndsTheRunEvenInsideTheScript) {
    WriteSettings("Ace");
    ProcessResult r = Host({"--headless", "--virtual", "--run-for", "1", "--script", "-"}, "advance 5\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("{\"name\""), std::string::npos) << "the state after the limit must not run";
    EXPECT_EQ(r.out.rfind("kestrel's IRC - disconnected - Ace\n", 0), 0u) << "the page is printed at exit:\n" << r.out;
}

// stdin stays open here, so each reply must come out while the host waits for more commands, not
// only when the script ends.
TEST_F(HostTest, StdinScriptOutputArrivesWhileTheProgramRuns) {
    WriteSettings("Ace");
    testsupport::ChildProcess host({HostBinary(), "--headless", "--virtual", "--no-motion", "--script", "-"}, Dir());
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.Write("state\n"));
    std::string line;
    ASSERT_TRUE(host.ReadLine(line)) << "no state line while the program waits for more commands";
    EXPECT_EQ(line.rfind("{\"name\":\"GL-01\"", 0), 0u) << line;
    ASSERT_TRUE(host.Write("page\n"));
    ASSERT_TRUE(host.ReadLine(line));
    EXPECT_EQ(line, "kestrel's IRC - disconnected - Ace");
    ASSERT_TRUE(host.Write("quit\n"));
    ProcessResult r = host.Wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(HostTest, WaitLogTimesOutWithAnError) {
    WriteSettings("Ace");
    // wait-log takes its last word as the timeout in seconds and everything before it as the text,
    // blanks included. The failure stops the script, so the state after it never prints.
    ProcessResult r = Host({"--headless", "--virtual", "--script", "-"}, "advance 1\nwait-log no such line 2.5\nstate\n");
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("script:2: wait-log: no line containing 'no such line' in flotilla.log after 2.5 s"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("{\"name\""), std::string::npos);
}

// A module that cannot be loaded gives exit code 1. That covers a path that does not exist and a
// shared object that loads but is turned down as a plug-in.
TEST_F(HostTest, ModuleThatCannotBeLoadedIsReported) {
    ProcessResult missing = Host({"--headless", "--virtual", "--module", "no-such-module.so"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot load module no-such-module.so"), std::string::npos) << missing.err;

    ProcessResult notPlugin = Host({"--headless", "--virtual", "--module", FLOTILLA_BINARY_DIR "/libflotsim.so"});
    EXPECT_EQ(notPlugin.exitCode, 1);
    EXPECT_NE(notPlugin.err.find("not a plug-in module"), std::string::npos) << notPlugin.err;
}

TEST(HostModuleExports, EntryPointsAreExportedUnmangled) {
    // Skips instead of failing on machines without nm; command -v returns nonzero when nm is not
    // found.
    if (std::system("command -v nm >/dev/null 2>&1") != 0) GTEST_SKIP() << "nm is not installed";
    testsupport::TempDir dir;
    // Runs through /bin/sh so the whole nm command line can go as one string.
    ProcessResult r = testsupport::RunProcess({"/bin/sh", "-c", "nm -D --defined-only " + RealModule()}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"opcDLLInit", "opcDLLExit", "opcPreStep", "opcTimestep", "__opcGetInterface"}) {
        bool found = false;
        for (const std::string& l : Lines(r.out)) {
            std::vector<std::string> w;
            std::istringstream in(l);
            std::string word;
            while (in >> word) w.push_back(word);
            // With --defined-only each line of nm output reads "address type name". The test needs
            // type T, a global symbol in the text section, and the bare name; a C++-mangled symbol
            // would not match it.
            if (w.size() == 3 && w[1] == "T" && w[2] == name) found = true;
        }
        EXPECT_TRUE(found) << name << " missing from:\n" << r.out;
    }
}

}  // namespace
}  // namespace hosttest
