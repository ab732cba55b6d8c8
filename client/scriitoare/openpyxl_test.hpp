#pragma once
// Workbooks as openpyxl, an independent reader, sees them (see registru_citeste.py).
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <string>

#include "client/scriitoare/test_comun.hpp"

namespace velmora::test {

inline boost::json::value citesteCuOpenpyxl(const std::string& cale) {
    int cod = 0;
    const std::string iesire = ruleaza(
        "/usr/bin/python3 " VELMORA_SURSA "/client/scriitoare/registru_citeste.py '" + cale + "'",
        cod);
    EXPECT_EQ(cod, 0) << iesire;
    boost::json::error_code ec;
    boost::json::value v = boost::json::parse(iesire, ec);
    EXPECT_FALSE(ec) << iesire;
    return v;
}

// One cell as openpyxl read it; null when the sheet or the cell is missing.
inline const boost::json::value& celula(const boost::json::value& carte, const std::string& foaie,
                                        const std::string& ref) {
    static const boost::json::value lipsa;
    const auto* f = carte.at("date").as_object().if_contains(foaie);
    if (!f) return lipsa;
    const auto* c = f->at("celule").as_object().if_contains(ref);
    return c ? *c : lipsa;
}

}  // namespace velmora::test
