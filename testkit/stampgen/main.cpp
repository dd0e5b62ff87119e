// stampgen: encodes a payload file as one or more stamps and writes their pictures, each
// with a JSON sidecar describing everything it encodes. Test-only.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture.h"
#include "render.h"
#include "sidecar.h"
#include "stamp_encoder.h"

namespace {

using namespace stampgen;

// Printed for --help and for a call without arguments. Each option listed here needs its entry in
// the table in parse, and the defaults named here are set separately in run, so the three places
// have to change together.
constexpr const char* kUsage = R"(usage: stampgen --payload FILE --out PICTURE [options]

Encodes FILE as a stamp and writes its picture (PNG, or PGM/PPM when PICTURE ends in
.pgm/.ppm) and a JSON sidecar beside it (PICTURE with .json).

Stamp header:
  --header-type N          0 to 6 (default 6); the library layout takes 6 and 7
                           (7: a CRC in every block and in front of the payload)
  --code-type N            module alphabet: 0, 1, 2, 5, 6, 7 (default 1)
  --block-length-index N   byte 9 bits 5-3 (default 0)
  --parity-index N         byte 9 bits 2-0 (default 3)
  --npar N                 header type 1: parity bytes per 255-byte block (default 40)
  --vertical-parity N      vertical parity blocks per group, even, 0 to 30 (types 0, 5, 6)
  --padding N              at least N filler bytes after the payload in the last data
                           block (fewer than one block's data bytes in all)
  --compression KIND       none, zlib or lzma (default lzma)
  --customer N             customer code, 0 to 4095 (default 0)
  --application N          application code, 0 to 255 (default 0)
  --cols N                 body columns (default: chosen from the payload size)
  --declare-grid L,C       write L lines and C columns into the header (1 to 4095) in place
                           of the body's own; the body is drawn as usual (hostile stamps)
Several stamps:
  --parts N                spread the document over N stamps (header types 0 and 6);
                           PICTURE gains -1, -2, ... before its extension
  --document-id N          32-bit document identifier (default: from the SHA-256)
  --name TEXT              name in the part header (default: the payload file name)
Picture:
  --layout KIND            printed (default), generated (clean, 1 pixel per unit, the
                           program's reader) or library (the library's own clean layout)
  --px-per-unit N          printed layout: 2, 3 or 4 (default 2)
  --no-scale-crosses       printed layout without the scale crosses
  --quiet N                white margin around the symbol in units (default 10)
  --page X,Y               place the picture on a white A4 page at 300 dpi with its
                           top-left corner (margin included) at pixel X,Y
  --sidecar FILE           where to write the JSON sidecar
  --carried FILE           also write the bytes the body carries after error correction
                           (the part header and data of a part, a compressed payload as is)
  --help                   this text
)";

// The command line after parsing: option names without their dashes, mapped to their raw text.
// Conversion happens at lookup, so a malformed number is reported only once run asks for that
// option.
struct Arguments {
    std::map<std::string, std::string> values;
    bool has(const std::string& k) const { return values.count(k) != 0; }
    // The fallback is used only when the option is absent. An option given with an empty value
    // returns the empty text.
    std::string text(const std::string& k, const std::string& fallback = "") const {
        auto it = values.find(k);
        return it == values.end() ? fallback : it->second;
    }
    // Base 0 lets stol take decimal, hexadecimal and octal text: "16" and "0x10" both give 16,
    // while "010" gives 8. An absent option returns the fallback without any parsing, and stol
    // itself throws when the text does not start with a number.
    int number(const std::string& k, int fallback) const {
        if (!has(k)) return fallback;
        size_t used = 0;
        const std::string& v = values.at(k);
        const long n = std::stol(v, &used, 0);
        // stol stops at the first character it cannot use, so the consumed count is compared with
        // the full length. For "12x" it is 2 against 3, and the value is refused.
        if (used != v.size()) throw std::invalid_argument("--" + k + " takes a number");
        return static_cast<int>(n);
    }
};

// Walks argv once and checks every word against the table, whose flag tells whether the option
// takes a value. Unknown options, stray words and missing values throw. When an option is
// repeated, the last value wins, because each one overwrites the map entry.
Arguments parse(int argc, char** argv) {
    static const std::map<std::string, bool> known = {{"payload", true},
                                                      {"out", true},
                                                      {"header-type", true},
                                                      {"code-type", true},
                                                      {"block-length-index", true},
                                                      {"parity-index", true},
                                                      {"npar", true},
                                                      {"vertical-parity", true},
                                                      {"padding", true},
                                                      {"compression", true},
                                                      {"customer", true},
                                                      {"application", true},
                                                      {"cols", true},
                                                      {"declare-grid", true},
                                                      {"parts", true},
                                                      {"document-id", true},
                                                      {"name", true},
                                                      {"layout", true},
                                                      {"px-per-unit", true},
                                                      {"no-scale-crosses", false},
                                                      {"quiet", true},
                                                      {"page", true},
                                                      {"sidecar", true},
                                                      {"carried", true},
                                                      {"help", false}};
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        if (arg.rfind("--", 0) != 0) throw std::invalid_argument("unexpected argument " + arg);
        const std::string key = arg.substr(2);
        auto it = known.find(key);
        if (it == known.end()) throw std::invalid_argument("unknown option " + arg);
        if (it->second) {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            // The next word is taken as the value whatever it looks like, so negative numbers
            // pass, and "--out --help" stores "--help" as the output name. Advancing i here keeps
            // the loop from reading the value as an option.
            a.values[key] = argv[++i];
        } else {
            // The text is only a placeholder, since options without a value are queried through
            // has().
            a.values[key] = "1";
        }
    }
    return a;
}

// Reads the whole file in binary mode, so no byte is translated, and the buffer iterators do not
// skip white space as formatted reading would. An empty file gives an empty vector, not an error.
std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a number counted from 1 between stem and extension: with three stamps, index 0 turns
// out/doc.png into out/doc-1.png. A single stamp keeps the name exactly as given.
std::filesystem::path partPath(const std::filesystem::path& out, size_t index, size_t count) {
    if (count == 1) return out;
    std::filesystem::path p = out;
    p.replace_filename(out.stem().string() + "-" + std::to_string(index + 1) +
                       out.extension().string());
    return p;
}

// The extension alone picks the format, and the comparison is case-sensitive: whatever is not
// exactly .pgm or .ppm is written as PNG.
void writePicture(const Picture& pic, const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".pgm" || ext == ".ppm") {
        // Refuses both mismatches in one test: .pgm with three channels compares true with false,
        // .ppm with one channel false with true.
        if ((ext == ".pgm") != (pic.channels() == 1))
            throw std::invalid_argument("use .pgm for grey pictures and .ppm for colour ones");
        writePnm(pic, path);
    } else {
        writePng(pic, path);
    }
}

// Reads the payload, fills both option sets, encodes the whole document and only then writes
// files. An encoding error therefore leaves no output behind, while a failure at a later stamp
// leaves the files of the earlier ones in place. Errors travel as exceptions to main.
int run(int argc, char** argv) {
    const Arguments a = parse(argc, argv);
    // Tested before the required options, so --help works without --payload and --out.
    if (a.has("help") || argc == 1) {
        std::cout << kUsage;
        return 0;
    }
    if (!a.has("payload") || !a.has("out"))
        throw std::invalid_argument("--payload and --out are required (see --help)");
    const std::filesystem::path payloadPath = a.text("payload");
    const std::filesystem::path outPath = a.text("out");
    const std::vector<uint8_t> document = readFile(payloadPath);

    RenderOptions ro;
    ro.layout = layoutFromName(a.text("layout", "printed"));
    ro.pixelsPerUnit = a.number("px-per-unit", 2);
    ro.quietUnits = a.number("quiet", 10);
    ro.scaleCrosses = !a.has("no-scale-crosses");
    if (a.has("page")) {
        const std::string v = a.text("page");
        // For "120,300" the comma is at 3, which gives pageX 120 and pageY 300.
        const auto comma = v.find(',');
        if (comma == std::string::npos) throw std::invalid_argument("--page takes X,Y");
        ro.onPage = true;
        ro.pageX = std::stoi(v.substr(0, comma));
        ro.pageY = std::stoi(v.substr(comma + 1));
    }

    StampOptions so;
    // The layout also selects the rule set for encoding, so the render options have to be filled
    // before this point.
    so.rules = ro.layout == Layout::Library ? Rules::Library : Rules::Program;
    so.headerType = a.number("header-type", 6);
    so.codeType = a.number("code-type", 1);
    so.blockLengthIndex = a.number("block-length-index", 0);
    so.parityIndex = a.number("parity-index", 3);
    so.nparBytes = a.number("npar", 40);
    so.verticalParity = a.number("vertical-parity", 0);
    so.minPadding = a.number("padding", 0);
    so.compression = compressionFromName(a.text("compression", "lzma"));
    so.customerCode = a.number("customer", 0);
    so.applicationCode = a.number("application", 0);
    // 0 stands for a width chosen from the payload size.
    so.cols = a.number("cols", 0);
    // Lines come first, then columns: "40,60" declares 40 lines of 60 columns. Without the option
    // both fields keep the defaults of StampOptions.
    if (a.has("declare-grid")) {
        const std::string v = a.text("declare-grid");
        const auto comma = v.find(',');
        if (comma == std::string::npos) throw std::invalid_argument("--declare-grid takes L,C");
        so.declaredLines = std::stoi(v.substr(0, comma));
        so.declaredCols = std::stoi(v.substr(comma + 1));
    }
    so.parts = a.number("parts", 1);
    // Parsed as unsigned because identifiers from 2147483648 up do not fit the int that number()
    // returns. Base 0 accepts hexadecimal here too. An explicit 0 cannot be told from a missing
    // option.
    so.documentId = static_cast<uint32_t>(std::stoul(a.text("document-id", "0"), nullptr, 0));
    // Only the last path component is used by default, so no directory names end up in the stamp.
    so.documentName = a.text("name", payloadPath.filename().string());
    // Needs both option sets, and stops before any encoding is done or any file written.
    if (ro.layout == Layout::Generated && (so.codeType == 7))
        throw std::invalid_argument("the generated layout has no colour alphabet");

    const auto stamps = encodeDocument(document, so);
    for (size_t i = 0; i < stamps.size(); ++i) {
        const RenderedStamp r = renderStamp(stamps[i], ro);
        // Numbering follows the number of stamps actually returned, not the --parts value.
        const auto picturePath = partPath(outPath, i, stamps.size());
        writePicture(r.picture, picturePath);
        // The default sidecar is derived from the picture path, which already has its number:
        // doc-2.png gets doc-2.json. A path given with --sidecar has no number yet, so partPath
        // adds it.
        auto sidecarPath = a.has("sidecar")
                               ? partPath(a.text("sidecar"), i, stamps.size())
                               : std::filesystem::path(picturePath).replace_extension(".json");
        // Each sidecar is described against the full document, not just the part in this stamp.
        // The picture's file name is added here because only this function knows the output path.
        nlohmann::json j = describeStamp(stamps[i], document, r.placement);
        j["picture"]["file"] = picturePath.filename().string();
        std::ofstream side(sidecarPath);
        side << j.dump(2) << '\n';
        // A stream that could not be opened is in a failed state as well, so one test after
        // writing covers both cases.
        if (!side) throw std::runtime_error("cannot write " + sidecarPath.string());
        if (a.has("carried")) {
            const auto carriedPath = partPath(a.text("carried"), i, stamps.size());
            std::ofstream carried(carriedPath, std::ios::binary);
            carried.write(reinterpret_cast<const char*>(stamps[i].payload.data()),
                          static_cast<std::streamsize>(stamps[i].payload.size()));
            if (!carried) throw std::runtime_error("cannot write " + carriedPath.string());
        }
        // Printed after this stamp's files are written, one path per line, while errors go to
        // stderr.
        std::cout << picturePath.string() << '\n';
    }
    return 0;
}

}  // namespace

// Turns any standard exception into one line on stderr and exit code 2; success and the help text
// return 0.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "stampgen: " << e.what() << '\n';
        return 2;
    }
}
