#pragma once
// A streaming XML reader on expat that reports elements by local name (the prefix is dropped:
// the packages are read by local names only). Entity declarations count as a fault, so a
// document cannot expand into more text than its own bytes.
#include <expat.h>

#include <string_view>

namespace velmora {

class FluxXml {
  public:
    enum class Stare { Continua, Oprit, Defect };

    FluxXml();
    virtual ~FluxXml();
    FluxXml(const FluxXml&) = delete;
    FluxXml& operator=(const FluxXml&) = delete;

    // Parses the next piece; `ultima` marks the end of the document.
    Stare Hraneste(std::string_view bucata, bool ultima = false);
    Stare stare() const { return stare_; }

  protected:
    // `atribute` alternates names (with their prefix) and values, ending with a null.
    virtual void inceput(std::string_view nume, const char** atribute) = 0;
    virtual void sfarsit(std::string_view nume) = 0;
    virtual void text(std::string_view) {}

    // Ends the parse without a fault; later pieces are ignored.
    void opreste();
    // The value of the attribute whose local name is `nume`.
    static const char* atribut(const char** atribute, std::string_view nume, bool cuPrefix = false);

  private:
    static void laInceput(void* u, const XML_Char* nume, const XML_Char** atribute);
    static void laSfarsit(void* u, const XML_Char* nume);
    static void laText(void* u, const XML_Char* s, int n);
    static void laEntitate(void* u, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                           const XML_Char*, const XML_Char*, const XML_Char*);

    XML_Parser p_;
    Stare stare_ = Stare::Continua;
};

// The part of a qualified name after its prefix.
inline std::string_view numeLocal(std::string_view nume) {
    const size_t i = nume.rfind(':');
    return i == std::string_view::npos ? nume : nume.substr(i + 1);
}

}  // namespace velmora
