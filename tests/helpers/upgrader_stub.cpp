// Stands in for the maker's upgrader in the tests that really start it: it writes
// "started <own path>" and, when it was given one, " for <program folder>" into the file named
// by YINGCE_UPGRADER_MARKER.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* marker = std::getenv("YINGCE_UPGRADER_MARKER");
    if (!marker) return 2;
    std::FILE* file = std::fopen(marker, "w");
    if (!file) return 1;
    std::fprintf(file, "started %s", argv[0]);
    if (argc > 1) std::fprintf(file, " for %s", argv[1]);
    std::fprintf(file, "\n");
    return std::fclose(file) == 0 ? 0 : 1;
}
