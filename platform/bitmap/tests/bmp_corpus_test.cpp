// The BMP decoder against a corpus that no one here wrote: good files must match their
// reference images exactly, questionable ones match one reference or are rejected with a
// reason, bad ones are rejected or decoded with every pixel written.

#include "bmp_decoder_internal.h"
#include "vexil/bitmap/picture.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vexil::bitmap {
namespace {

namespace fs = std::filesystem;

const fs::path corpusDir = fs::path(VEXIL_TESTDATA_DIR) / "bmpsuite";

std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// references.tsv: a file, a tab, and its acceptable references separated by '|' ('-' for none).
std::map<std::string, std::vector<std::string>> readReferences()
{
    std::map<std::string, std::vector<std::string>> references;
    std::ifstream in(corpusDir / "references.tsv");
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) {
            continue;
        }
        std::vector<std::string>& names = references[line.substr(0, tab)];
        std::istringstream list(line.substr(tab + 1));
        std::string name;
        while (std::getline(list, name, '|')) {
            if (name != "-") {
                names.push_back(name);
            }
        }
    }
    return references;
}

// A fully transparent pixel shows nothing, whatever its colour: the references store such
// pixels as they like (black, grey, the skipped palette colour), so two of them are equal.
bool samePixel(std::uint32_t ours, std::uint32_t reference, int tolerance)
{
    if ((ours >> 24) == 0 && (reference >> 24) == 0) {
        return true;
    }
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((ours >> shift) & 0xFF);
        const int b = static_cast<int>((reference >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

// Empty when the picture equals the reference image, otherwise what differs.
std::string compareToReference(const Picture& picture, const fs::path& referencePath, int tolerance)
{
    QImage reference(QString::fromStdString(referencePath.string()));
    if (reference.isNull()) {
        return "cannot read reference " + referencePath.filename().string();
    }
    reference.convertTo(QImage::Format_ARGB32);
    if (reference.width() != picture.width || reference.height() != picture.height) {
        return "size " + std::to_string(picture.width) + "x" + std::to_string(picture.height) + " vs reference " +
               std::to_string(reference.width()) + "x" + std::to_string(reference.height());
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(reference.constScanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t ours = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            if (!samePixel(ours, row[x], tolerance)) {
                if (differing++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "first at (%d, %d): %08X vs reference %08X", x, y, ours, row[x]);
                    first = text;
                }
            }
        }
    }
    return differing == 0
               ? std::string{}
               : std::to_string(differing) + " pixels differ from " + referencePath.filename().string() + ", " + first;
}

struct Outcome {
    DecodeResult result;
    bool everyPixelWritten = true;
};

// Decodes three times: normally and over two different prefills. A decoder that leaves a
// pixel unwritten shows the prefill there, so the three pictures differ.
Outcome decodeChecked(const std::vector<std::uint8_t>& bytes)
{
    Outcome outcome;
    outcome.result = decodeBmp(bytes);
    const DecodeResult over1 = detail::decodeBmpPrefilled(bytes, {}, 0xDEADBEEF);
    const DecodeResult over2 = detail::decodeBmpPrefilled(bytes, {}, 0x5A5AA5A5);
    EXPECT_EQ(over1.ok, outcome.result.ok);
    EXPECT_EQ(over2.ok, outcome.result.ok);
    if (outcome.result.ok) {
        outcome.everyPixelWritten = over1.value.pixels == outcome.result.value.pixels &&
                                    over2.value.pixels == outcome.result.value.pixels;
        EXPECT_EQ(outcome.result.value.pixels.size(),
                  static_cast<std::size_t>(outcome.result.value.width) * outcome.result.value.height);
    } else {
        EXPECT_FALSE(outcome.result.error.empty());
    }
    return outcome;
}

std::vector<fs::path> bmpFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bmp") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The one reference that is not the file's own data: it is the 8-bit original, and two of the
// file's 11-bit levels (357 and 1690) lie nearer to 44 and 211 than to its 45 and 210, so a
// correctly rounding decoder is one off there.
int toleranceFor(const std::string& file)
{
    return file == "q/rgb32-111110.bmp" ? 1 : 0;
}

// Empty when the picture matches one of the listed references, otherwise every mismatch.
std::string matchAny(const Picture& picture, const std::vector<std::string>& references, int tolerance = 0)
{
    std::string mismatches;
    for (const std::string& name : references) {
        const std::string difference = compareToReference(picture, corpusDir / "html" / name, tolerance);
        if (difference.empty()) {
            return {};
        }
        mismatches += (mismatches.empty() ? "" : "; ") + difference;
    }
    return references.empty() ? "no reference listed" : mismatches;
}

class BmpCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(corpusDir / "references.tsv")) {
            GTEST_SKIP() << "BMP corpus not found at " << corpusDir.string();
        }
        references = readReferences();
    }

    std::vector<std::string> referencesOf(const fs::path& file) const
    {
        const std::string key = file.parent_path().filename().string() + "/" + file.filename().string();
        const auto found = references.find(key);
        return found == references.end() ? std::vector<std::string>{} : found->second;
    }

    std::map<std::string, std::vector<std::string>> references;
};

TEST_F(BmpCorpus, GoodFilesDecodeToTheirReferenceExactly)
{
    int exact = 0;
    const auto files = bmpFiles(corpusDir / "g");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Outcome outcome = decodeChecked(readFile(file));
        ASSERT_TRUE(outcome.result.ok) << outcome.result.error;
        EXPECT_TRUE(outcome.everyPixelWritten);
        const std::string mismatch = matchAny(outcome.result.value, referencesOf(file));
        EXPECT_EQ(mismatch, "");
        exact += mismatch.empty() && outcome.everyPixelWritten ? 1 : 0;
    }
    std::printf("bmpsuite good: %d of %zu decode exactly\n", exact, files.size());
}

TEST_F(BmpCorpus, QuestionableFilesMatchAReferenceOrAreRejected)
{
    int matched = 0;
    int rejected = 0;
    const auto files = bmpFiles(corpusDir / "q");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Outcome outcome = decodeChecked(readFile(file));
        if (!outcome.result.ok) {
            std::printf("  rejected q/%s: %s\n", file.filename().c_str(), outcome.result.error.c_str());
            ++rejected;
            continue;
        }
        EXPECT_TRUE(outcome.everyPixelWritten);
        const std::string mismatch =
            matchAny(outcome.result.value, referencesOf(file), toleranceFor("q/" + file.filename().string()));
        EXPECT_EQ(mismatch, "");
        matched += mismatch.empty() && outcome.everyPixelWritten ? 1 : 0;
    }
    std::printf("bmpsuite questionable: %d matched, %d rejected with a reason, of %zu\n", matched, rejected,
                files.size());
}

TEST_F(BmpCorpus, BadFilesAreRejectedOrFullyWritten)
{
    int rejected = 0;
    int decoded = 0;
    std::vector<fs::path> files = bmpFiles(corpusDir / "b");
    ASSERT_FALSE(files.empty());
    const std::vector<fs::path> other = bmpFiles(corpusDir / "x");
    files.insert(files.end(), other.begin(), other.end());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Outcome outcome = decodeChecked(readFile(file));
        const std::string name = file.parent_path().filename().string() + "/" + file.filename().string();
        if (!outcome.result.ok) {
            std::printf("  rejected %s: %s\n", name.c_str(), outcome.result.error.c_str());
            ++rejected;
            continue;
        }
        std::printf("  decoded %s\n", name.c_str());
        EXPECT_TRUE(outcome.everyPixelWritten);
        decoded += outcome.everyPixelWritten ? 1 : 0;
        // Where the corpus shows a correct display, a decoded picture must be it.
        if (const auto listed = referencesOf(file); !listed.empty()) {
            EXPECT_EQ(matchAny(outcome.result.value, listed), "");
        }
    }
    std::printf("bmpsuite bad (and x/): %d rejected with a reason, %d decoded with every pixel written, of %zu\n",
                rejected, decoded, files.size());
}

// Inputs that once crashed or misled the decoder (found by fuzzing) must decode or be rejected
// cleanly, with every pixel of a decoded picture written.
TEST(BmpRegressions, EveryKeptInputDecodesOrIsRejected)
{
    const fs::path folder = VEXIL_BMP_REGRESSIONS_DIR;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        const Outcome outcome = decodeChecked(readFile(entry.path()));
        EXPECT_TRUE(outcome.everyPixelWritten);
        ++count;
    }
    if (count == 0) {
        GTEST_SKIP() << "no regression inputs kept yet";
    }
    std::printf("%d regression inputs decoded or rejected cleanly\n", count);
}

}  // namespace
}  // namespace vexil::bitmap
