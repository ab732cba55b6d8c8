#pragma once
// Reading a call's argument object by key, letter case not significant, remembering the first
// key whose value has the wrong JSON type.
#include <cstdint>
#include <string>

#include "comun/json_brut.hpp"

namespace velmora {

class Argumente {
  public:
    explicit Argumente(const std::string& arg) : text_(arg.empty() ? "{}" : arg) {
        auto o = ObiectBrut::Citeste(text_);
        if (o.eroare) {
            eroare_ = Eroare::cu("argumentul trebuie să fie un obiect JSON");
        } else {
            o_ = std::move(o.valoare);
        }
    }
    std::string text(const char* cheie) {
        std::string v;
        retine(o_.text(cheie, v));
        return v;
    }
    bool logic(const char* cheie) {
        bool v = false;
        retine(o_.logic(cheie, v));
        return v;
    }
    int64_t intreg(const char* cheie) {
        int64_t v = 0;
        retine(o_.intreg(cheie, v));
        return v;
    }
    std::string brut(const char* cheie) {
        std::string v;
        o_.brut(cheie, v);
        return v;
    }
    const Eroare& eroare() const { return eroare_; }

  private:
    void retine(Eroare e) {
        if (e && !eroare_) eroare_ = Eroare::cu("argument greșit: " + e.text());
    }
    std::string text_;
    ObiectBrut o_;
    Eroare eroare_;
};

}  // namespace velmora
