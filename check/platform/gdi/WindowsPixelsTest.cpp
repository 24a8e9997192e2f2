// Our GDI figures pixel for pixel against what Windows' GDI draws for the same calls.
// The reference, check/golden/windows_gdi_pixels.txt, is recorded by tools/gdiprobe
// (tools/gdiprobe/record.sh runs it under Wine, whose GDI is held to real Windows' pixels
// by its own conformance tests).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gdiprobe/ProbeCases.h"
#include "support/GdiCanvas.h"

using gdicheck::Canvas;
using namespace gdiprobe;

namespace {

// One recorded case from the reference file: the width and height read from its size line, and
// each row as stored in run form, where a pixel letter is followed by its count. The test checks
// `width` and the number of `rows` against the probe case; `height` is read but not compared.
struct Recorded {
    int width = 0, height = 0;
    std::vector<std::string> rows;
};

// Reads blocks made of a "case NAME" line, a line holding the width and height, and then row lines
// up to "end". Lines outside a block are skipped. If the file cannot be opened, the map comes back
// empty, and the test stops with "no reference recorded".
std::map<std::string, Recorded> LoadReference() {
    std::map<std::string, Recorded> cases;
    std::ifstream in(std::string(QUORVALE_SOURCE_DIR) + "/check/golden/windows_gdi_pixels.txt");
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 only matches at the start, so this keeps just the lines that begin
        // with "case ".
        if (line.rfind("case ", 0) != 0) continue;
        // substr(5) drops the "case " prefix, so the key is the bare case name, which is matched
        // against ProbeCase::name.
        Recorded& r = cases[line.substr(5)];
        std::getline(in, line);
        std::istringstream(line) >> r.width >> r.height;
        while (std::getline(in, line) && line != "end") r.rows.push_back(line);
    }
    return cases;
}

// Runs back to one letter per pixel, for a readable failure message.
std::string Expand(const std::string& runs) {
    std::string text;
    // Each letter is followed by a decimal count that may have several digits. For example,
    // "A3B12" becomes three A's followed by twelve B's.
    for (size_t i = 0; i < runs.size();) {
        const char letter = runs[i++];
        size_t n = 0;
        while (i < runs.size() && runs[i] >= '0' && runs[i] <= '9') n = n * 10 + (runs[i++] - '0');
        text.append(n, letter);
    }
    return text;
}

class GdiWindowsPixels : public testing::TestWithParam<int> {};

// For one bit depth, each probe case is drawn onto a fresh canvas and every pixel is mapped to a
// letter. Each row is compressed into runs and compared with the recorded row as a string. The
// per-pixel expected and actual pictures exist only for the failure message.
TEST_P(GdiWindowsPixels, FiguresMatchWhatWindowsDraws) {
    const int bpp = GetParam();
    const std::map<std::string, Recorded> reference = LoadReference();
    const std::vector<ProbeCase> cases = ProbeCases();
    ASSERT_FALSE(reference.empty()) << "no reference recorded";
    int failures = 0;
    for (const ProbeCase& c : cases) {
        auto found = reference.find(c.name);
        // Every probe case must have a reference entry, and a missing one stops the test for this
        // depth at once.
        ASSERT_NE(found, reference.end()) << "no reference for " << c.name;
        const Recorded& r = found->second;
        ASSERT_EQ(r.width, c.width) << c.name;
        // The height is checked through the number of recorded rows, which also keeps r.rows[y] in
        // range in the loop below.
        ASSERT_EQ(static_cast<int>(r.rows.size()), c.height) << c.name;
        Canvas canvas(c.width, c.height, bpp, kProbeBackground);
        DrawProbeCase(canvas.dc, c);
        std::string expected, actual;
        bool same = true;
        for (int y = 0; y < c.height; ++y) {
            std::vector<char> row(c.width);
            for (int x = 0; x < c.width; ++x) row[x] = LetterOf(canvas.at(x, y));
            const std::string runs = RunsOfRow(row);
            same &= runs == r.rows[y];
            expected += Expand(r.rows[y]) + "\n";
            actual += std::string(row.begin(), row.end()) + "\n";
        }
        // Failures are counted across the cases of one depth. The first six print both full
        // pictures, and later ones only name the case, which keeps the output readable.
        if (!same && ++failures <= 6)
            ADD_FAILURE() << c.name << " at " << bpp << " bpp\nWindows:\n" << expected << "ours:\n" << actual;
        else if (!same)
            ADD_FAILURE() << c.name << " at " << bpp << " bpp differs";
    }
}

// The same recorded reference is compared at 8, 16 and 32 bits per pixel.
INSTANTIATE_TEST_SUITE_P(Depths, GdiWindowsPixels, testing::Values(8, 16, 32));

}  // namespace
