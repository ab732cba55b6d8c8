#pragma once
// The core's view of the window: events to the page, links, and the file dialogs.
#include <QWidget>

#include "client/aplicatie/coaja.hpp"

namespace velmora {

class Punte;

class CoajaQt : public Coaja {
  public:
    CoajaQt(Punte& punte, QWidget& fereastra);

    void Emite(const std::string& nume, const std::string& json) override;
    void DeschideUrl(const std::string& url) override;
    Sau<std::string> AlegeFisier(const std::string& titlu) override;
    Sau<std::string> AlegeFolder(const std::string& titlu) override;

  private:
    Punte& punte_;
    QWidget& fereastra_;
};

}  // namespace velmora
