// Stands in for a sibling program in the tests: writes the file it was given, with ".started"
// appended, so a test sees that (and with what) it was started.
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ofstream(std::string(argv[1]) + ".started") << argv[1];
    return 0;
}
