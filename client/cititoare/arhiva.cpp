/*
 * Wraps libzip to read package entries under a byte budget shared by every read from one opened
 * archive: Deschide sets the remaining count, and each Curge subtracts what it inflates, refusing
 * an entry whose declared or actual size passes what is left. The object owns the handle, can only
 * be moved, and discards the archive when destroyed.
 */
#include "client/cititoare/arhiva.hpp"

#include <fmt/format.h>

#include <memory>

namespace velmora {
namespace {

std::string textZip(int cod) {
    zip_error_t e;
    zip_error_init_with_code(&e, cod);
    std::string t = zip_error_strerror(&e);
    zip_error_fini(&e);
    return t;
}

std::string textZip(zip_error_t* e) {
    return zip_error_strerror(e);
}

Eroare depasire(uint64_t buget, std::string_view nume) {
    // The budget is shown in MiB: 256 << 20 prints 256.
    return Eroare::cu(
        fmt::format("conținutul dezarhivat depășește {} MiB (la partea {})", buget >> 20, nume));
}

}  // namespace

Sau<Arhiva> Arhiva::Deschide(const std::string& cale, uint64_t buget) {
    int cod = 0;
    zip_t* z = zip_open(cale.c_str(), ZIP_RDONLY, &cod);
    if (!z) return {{}, Eroare::cu(textZip(cod))};
    Sau<Arhiva> r;
    r.valoare.z_ = z;
    r.valoare.ramas_ = buget;
    r.valoare.buget_ = buget;
    return r;
}

Arhiva::Arhiva(Arhiva&& alta) noexcept {
    *this = std::move(alta);
}

Arhiva& Arhiva::operator=(Arhiva&& alta) noexcept {
    if (this != &alta) {
        // The handle held so far is discarded before taking the other's; only the source's handle
        // is cleared.
        if (z_) zip_discard(z_);
        z_ = alta.z_;
        ramas_ = alta.ramas_;
        buget_ = alta.buget_;
        depasit_ = alta.depasit_;
        alta.z_ = nullptr;
    }
    return *this;
}

Arhiva::~Arhiva() {
    if (z_) zip_discard(z_);
}

std::vector<std::string> Arhiva::Nume() const {
    std::vector<std::string> nume;
    if (!z_) return nume;
    const zip_int64_t n = zip_get_num_entries(z_, 0);
    nume.reserve(static_cast<size_t>(n));
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* s = zip_get_name(z_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        nume.emplace_back(s ? s : "");
    }
    return nume;
}

Eroare Arhiva::Curge(std::string_view nume, const std::function<bool(std::string_view)>& bucata) {
    // Reset on every call, so BugetDepasit speaks only of this one.
    depasit_ = false;
    const std::string n(nume);
    // Raw names compare byte for byte, as the package stores them.
    const zip_int64_t i = z_ ? zip_name_locate(z_, n.c_str(), ZIP_FL_ENC_RAW) : -1;
    if (i < 0) return Eroare::cu("lipsește " + n);
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    // A declared size past the budget needs no inflating to be refused.
    if (zip_stat_index(z_, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > ramas_ &&
        st.size > 0) {
        depasit_ = true;
        return depasire(buget_, nume);
    }
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(z_, index, 0),
                                                         &zip_fclose);
    if (!f) return Eroare::cu(textZip(zip_get_error(z_)));
    static constexpr size_t kBucata = 1 << 16;
    auto tampon = std::make_unique<char[]>(kBucata);
    for (;;) {
        const zip_int64_t citit = zip_fread(f.get(), tampon.get(), kBucata);
        if (citit < 0) return Eroare::cu(textZip(zip_file_get_error(f.get())));
        if (citit == 0) return {};
        const auto c = static_cast<uint64_t>(citit);
        // Checked before subtracting, so ramas_ never wraps: with 100000 left, a first 65536-byte
        // piece leaves 34464 and a second full piece fails without being handed on.
        if (c > ramas_) {
            depasit_ = true;
            return depasire(buget_, nume);
        }
        ramas_ -= c;
        // An early stop returns no error; the bytes already handed over stay counted.
        if (!bucata(std::string_view(tampon.get(), static_cast<size_t>(c)))) return {};
    }
}

Sau<std::string> continutZip(Arhiva& arhiva, std::string_view nume) {
    Sau<std::string> r;
    r.eroare = arhiva.Curge(nume, [&](std::string_view b) {
        r.valoare.append(b);
        return true;
    });
    // On failure the partial text is dropped, so the caller gets the whole entry or nothing.
    if (r.eroare) r.valoare.clear();
    return r;
}

}  // namespace velmora
