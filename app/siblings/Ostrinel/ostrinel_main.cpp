// Ostrinel FO-FILE OUTPUT-FOLDER
// Renders the XSL-FO file to a PDF named after it in the output folder. Exit status: 0 the PDF
// was written, 1 wrong arguments, 2 FOP could not be started, 3 FOP failed (no PDF then).
#include <cstdio>

#include "fo_renderer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: Ostrinel FO-FILE OUTPUT-FOLDER\n");
        return ostrinel::kUsage;
    }
    const int result = ostrinel::RenderFoToPdf(argv[1], argv[2]);
    if (result == ostrinel::kUsage) std::fprintf(stderr, "Ostrinel: no such FO file or output folder\n");
    return result;
}
