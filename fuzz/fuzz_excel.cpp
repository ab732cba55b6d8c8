// The reader of .xlsx packages on whatever the agent may point it at.
#include "fuzz/cititor_office.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
    velmora::fuzz::citestePachet(date, marime, "fuzz.xlsx");
    return 0;
}
