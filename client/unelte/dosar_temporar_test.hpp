#pragma once
// Test helpers: a temporary folder removed at the end, a HOME that points into it, and small
// file builders.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace velmora::test {

class DosarTemporar {
  public:
    DosarTemporar() {
        std::string model =
            (std::filesystem::temp_directory_path() / "velmora-unelte-XXXXXX").string();
        cale_ = mkdtemp(model.data());
    }
    ~DosarTemporar() {
        std::error_code ec;
        std::filesystem::remove_all(cale_, ec);
    }
    DosarTemporar(const DosarTemporar&) = delete;
    DosarTemporar& operator=(const DosarTemporar&) = delete;

    const std::string& cale() const { return cale_; }
    std::string operator/(const std::string& relativ) const { return cale_ + "/" + relativ; }

    // Writes `continut` at `relativ`, creating the folders above it.
    std::string fisier(const std::string& relativ, const std::string& continut = "x") const {
        const std::string c = *this / relativ;
        std::filesystem::create_directories(std::filesystem::path(c).parent_path());
        std::ofstream(c, std::ios::binary) << continut;
        return c;
    }
    std::string dosar(const std::string& relativ) const {
        const std::string c = *this / relativ;
        std::filesystem::create_directories(c);
        return c;
    }

  private:
    std::string cale_;
};

// Sets an environment variable for the scope of one test.
class VariabilaMediu {
  public:
    VariabilaMediu(const char* nume, const std::string& valoare) : nume_(nume) {
        if (const char* v = std::getenv(nume)) vechi_ = v;
        setenv(nume, valoare.c_str(), 1);
    }
    ~VariabilaMediu() {
        if (vechi_) {
            setenv(nume_, vechi_->c_str(), 1);
        } else {
            unsetenv(nume_);
        }
    }

  private:
    const char* nume_;
    std::optional<std::string> vechi_;
};

}  // namespace velmora::test
