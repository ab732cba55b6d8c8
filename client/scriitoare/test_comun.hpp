#pragma once
// Helpers shared by the writers' tests: a scratch folder, whole-file reads, and independent
// readers run as child processes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class DosarTemporar {
  public:
    DosarTemporar();
    ~DosarTemporar();
    DosarTemporar(const DosarTemporar&) = delete;
    DosarTemporar& operator=(const DosarTemporar&) = delete;

    const std::filesystem::path& cale() const { return cale_; }
    std::string operator/(const std::string& nume) const { return (cale_ / nume).string(); }

  private:
    std::filesystem::path cale_;
};

std::string citesteTot(const std::string& cale);
void scrieTot(const std::string& cale, const std::string& continut);

// Runs a shell command; returns its combined output and sets `cod` to its exit status.
std::string ruleaza(const std::string& comanda, int& cod);

// One entry of a zip archive as its central directory and local header describe it.
struct intrareCitita {
    std::string nume;
    uint16_t metoda = 0;
    uint16_t ora = 0;
    uint16_t data = 0;
    uint16_t extraCentral = 0;
    uint16_t extraLocal = 0;
    uint16_t flaguri = 0;
    uint32_t crc = 0;
    uint32_t comprimat = 0;
    uint32_t marime = 0;
    std::string continut;  // inflated
};

// Reads a zip archive byte by byte without any zip library, so that it checks the writer rather
// than agreeing with it; fails the test on any structural fault.
std::vector<intrareCitita> citesteZip(const std::string& cale);

// The content of one entry; fails the test when it is missing.
std::string parte(const std::vector<intrareCitita>& intrari, const std::string& nume);

}  // namespace velmora::test
