#pragma once
// The one result type of the core: operations return a value and an error; nothing throws
// across a unit boundary.
#include <optional>
#include <string>
#include <utility>

namespace velmora {

class Eroare {
public:
    Eroare() = default;
    static Eroare cu(std::string text) { return Eroare(std::move(text)); }

    explicit operator bool() const { return text_.has_value(); }
    const std::string& text() const {
        static const std::string gol;
        return text_ ? *text_ : gol;
    }

private:
    explicit Eroare(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> text_;
};

// A value together with the error that may have replaced it.
template <class T>
struct Sau {
    T valoare{};
    Eroare eroare;

    explicit operator bool() const { return !eroare; }
};

}  // namespace velmora
