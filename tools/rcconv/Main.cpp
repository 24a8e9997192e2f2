// rcconv INPUT.rc OUTPUT.cpp: the build step that converts the dialog templates. The output
// is written to a temporary file and renamed, so a failed run leaves no half-written file.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "RcConvert.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rcconv INPUT.rc OUTPUT.cpp\n");
        return 2;
    }
    try {
        std::vector<rcconv::Dialog> dialogs = rcconv::ParseScript(argv[1]);
        std::string text = rcconv::WriteCpp(dialogs, argv[1]);
        std::string temporary = std::string(argv[2]) + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary);
            out << text;
            if (!out.flush()) throw rcconv::Error(std::string(argv[2]) + ": error: cannot write");
        }
        if (std::rename(temporary.c_str(), argv[2]) != 0)
            throw rcconv::Error(std::string(argv[2]) + ": error: cannot write");
    } catch (const rcconv::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
