// Build-time tool: scrambles the plain template text into the resource "Script" (or back: the routine is its
// own inverse).
#include "query/Munge.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <input> <output>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[0] << ": cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string scrambled =
        tarnivo::Munge::munge(text, std::nullopt, tarnivo::Munge::templateMultiplier);

    // Write beside the target and rename, so a failed run never leaves a truncated resource.
    const std::filesystem::path output(argv[2]);
    const std::filesystem::path temporary = output.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(scrambled.data(), static_cast<std::streamsize>(scrambled.size()));
        if (!out.flush()) {
            std::cerr << argv[0] << ": cannot write " << temporary << "\n";
            std::filesystem::remove(temporary);
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    if (error) {
        std::cerr << argv[0] << ": cannot write " << output << ": " << error.message() << "\n";
        std::filesystem::remove(temporary);
        return 1;
    }
    return 0;
}
