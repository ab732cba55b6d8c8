#pragma once
// The system's credential store: one secret text per service and account.
#include <string>

#include "comun/eroare.hpp"

namespace velmora {

class DepozitSecrete {
public:
    virtual ~DepozitSecrete() = default;
    virtual Eroare Pune(const std::string& serviciu, const std::string& cont,
                        const std::string& secret) = 0;
    // Fails when there is no such entry.
    virtual Sau<std::string> Ia(const std::string& serviciu, const std::string& cont) = 0;
    virtual Eroare Sterge(const std::string& serviciu, const std::string& cont) = 0;
};

}  // namespace velmora
