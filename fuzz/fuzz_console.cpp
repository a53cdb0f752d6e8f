// fuzz/fuzz_console.cpp — console texts: the splitting into pieces, the shared scroll-back, the log file and the
// drawn page.
//
// Input: texts separated by zero bytes; each goes through SplitPieces with a recording store, then through
// FlotillaMFD::AddLine on the open page.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "mfd/console.h"
#include "mfd/flotilla_mfd.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

// The eight console colours of state.h, in their order; each text takes the next one, wrapping
// after eight.
constexpr COLORREF kColours[8] = {0xFFFFFF, 0x00FFFF, 0x8080FF, 0x80C0C0, 0x404080, 0x00C0C0, 0x804040, 0x408040};

struct Pieces {
    std::vector<std::string> list;
};

void Record(void* context, const char* piece, COLORREF) { static_cast<Pieces*>(context)->list.emplace_back(piece); }

bool Printable(unsigned char c) { return c >= 32 && c < 128; }

// The pieces put together give the text as blanked, each is 1 to 36 printable characters, and only the last
// piece or one that ended at a line feed is shorter than 36.
void CheckPieces(const std::string& original, const std::string& blanked, const Pieces& pieces) {
    std::string joined;
    for (size_t i = 0; i < pieces.list.size(); ++i) {
        const std::string& piece = pieces.list[i];
        if (piece.empty() || piece.size() > static_cast<size_t>(flotilla::kPieceLength))
            fuzzsupport::Fail("piece of %zu characters", piece.size());
        for (unsigned char c : piece)
            if (!Printable(c)) fuzzsupport::Fail("piece holds byte %u", c);
        joined += piece;
        bool last = i + 1 == pieces.list.size();
        // Pieces line up with the original text, so joined.size()-1 is the position of this
        // piece's last character there: with original "ab\ncd", a three-character first piece ends
        // on the line feed and may be shorter than 36.
        if (!last && piece.size() < static_cast<size_t>(flotilla::kPieceLength) && original[joined.size() - 1] != '\n')
            fuzzsupport::Fail("piece %zu ends early without a line feed", i);
    }
    if (joined != blanked) fuzzsupport::Fail("pieces do not add up to the text");
    // The in-place blanking must leave no byte outside 32 to 127 in the caller's buffer either.
    for (unsigned char c : blanked)
        if (!Printable(c)) fuzzsupport::Fail("caller's text keeps byte %u", c);
}

// A log file that cannot be opened yields no lines.
std::vector<std::string> LogLines() {
    std::ifstream in(flotilla::kLogFile, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void CheckPage() {
    const Surface* s = sim::Draw(0);
    if (!s) fuzzsupport::Fail("the page is gone");
    // The drawn title may be at most 51 characters; each drawn row obeys the same length and byte
    // rules as a piece.
    if (s->title.size() > 51) fuzzsupport::Fail("title of %zu characters", s->title.size());
    for (const TextRun& run : s->runs) {
        if (run.text.size() > static_cast<size_t>(flotilla::kPieceLength))
            fuzzsupport::Fail("drawn row of %zu characters", run.text.size());
        for (unsigned char c : run.text)
            if (!Printable(c)) fuzzsupport::Fail("drawn row holds byte %u", c);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InWorkDir here;
    fuzzsupport::LoadModule();
    if (!flotilla::consoleMfd) fuzzsupport::Fail("no console page");
    // Lines already in the log are counted first, so that only the lines this input adds are
    // compared with its pieces.
    size_t logStart = LogLines().size();
    std::vector<std::string> expected;

    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // The loop runs while start is at or below the input's size, so an empty input still gives one
    // empty text and a trailing zero byte gives a final empty text: input "a\0" yields the texts
    // "a" and "".
    for (size_t index = 0; start <= input.size(); ++index) {
        size_t stop = input.find('\0', start);
        if (stop == std::string::npos) stop = input.size();
        std::string original = input.substr(start, stop - start);
        COLORREF colour = kColours[index % 8];

        // SplitPieces blanks its text in place, so it gets its own zero-terminated copy, and what
        // is left in that copy is the blanked text checked against the pieces.
        std::vector<char> text(original.begin(), original.end());
        text.push_back('\0');
        Pieces pieces;
        flotilla::SplitPieces(text.data(), colour, &Record, &pieces);
        CheckPieces(original, std::string(text.data()), pieces);

        // AddLine gets a separate copy of the same text, so that the two in-place blankings can be
        // compared byte for byte below.
        std::vector<char> line(original.begin(), original.end());
        line.push_back('\0');
        fuzzsupport::Timed("AddLine", [&] { flotilla::consoleMfd->AddLine(line.data(), colour); });
        if (std::strcmp(line.data(), text.data()) != 0) fuzzsupport::Fail("AddLine and SplitPieces blank differently");
        // Each piece is expected in the log as one line, wrapped in double quotes, in the order
        // the pieces came out across all texts.
        for (const std::string& piece : pieces.list) expected.push_back("\"" + piece + "\"");
        fuzzsupport::CheckConsole();
        start = stop + 1;
    }
    CheckPage();
    std::vector<std::string> log = LogLines();
    // One new log line for each piece, no more and no fewer, then each compared in order.
    if (log.size() != logStart + expected.size())
        fuzzsupport::Fail("log holds %zu new lines for %zu pieces", log.size() - logStart, expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        if (log[logStart + i] != expected[i]) fuzzsupport::Fail("log line %zu is not its piece", logStart + i);
    fuzzsupport::ShowIfAsked();
    return 0;
}
