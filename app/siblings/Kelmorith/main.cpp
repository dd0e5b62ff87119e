// Kelmorith FILE: reads a text file aloud through espeak-ng, and nothing else.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// 1 << 20 is 1,048,576 bytes; a file of exactly that size is still read.
constexpr off_t kMaxTextBytes = 1 << 20;
constexpr const char* kSpeaker = "/usr/bin/espeak-ng";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: Kelmorith TEXT-FILE\n");
        return 2;
    }
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes, while folders, pipes and
    // devices are refused.
    if (::stat(argv[1], &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxTextBytes) {
        std::fprintf(stderr, "Kelmorith: not a readable text file of at most 1 MiB: %s\n", argv[1]);
        return 1;
    }
    char* speakArguments[] = {const_cast<char*>(kSpeaker), const_cast<char*>("-f"), argv[1],
                              nullptr};
    ::execv(kSpeaker, speakArguments);
    // execv returns only when it failed, so reaching this line means the speaker did not start.
    std::perror("Kelmorith: espeak-ng");
    return 1;
}
