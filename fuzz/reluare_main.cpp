// Replays a fuzz target's corpus without libFuzzer, so every ordinary build (and the sanitizer
// build) runs the inputs that once found a fault. Arguments: files or folders of inputs.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime);

namespace {

bool reia(const std::filesystem::path& fisier) {
    std::ifstream in(fisier, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "nu pot citi %s\n", fisier.c_str());
        return false;
    }
    const std::string date{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(date.data()), date.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> fisiere;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p = argv[i];
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) fisiere.push_back(e.path());
        } else {
            fisiere.push_back(p);
        }
    }
    if (fisiere.empty()) {
        std::fprintf(stderr, "nicio intrare de reluat\n");
        return 1;
    }
    int rele = 0;
    for (const auto& f : fisiere) rele += reia(f) ? 0 : 1;
    std::printf("%zu intrări reluate\n", fisiere.size());
    return rele == 0 ? 0 : 1;
}
