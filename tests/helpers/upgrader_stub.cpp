// Stands in for the maker's upgrader in the tests that really start it: started without
// arguments, it writes "started <own path>" into the file named by YINGCE_UPGRADER_MARKER.
#include <cstdio>
#include <cstdlib>

int main(int, char** argv) {
    const char* marker = std::getenv("YINGCE_UPGRADER_MARKER");
    if (!marker) return 2;
    std::FILE* file = std::fopen(marker, "w");
    if (!file) return 1;
    std::fprintf(file, "started %s\n", argv[0]);
    return std::fclose(file) == 0 ? 0 : 1;
}
