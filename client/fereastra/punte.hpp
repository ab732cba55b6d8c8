#pragma once
// The one object the page sees ("velmora" on the web channel): calls in, answers and events out.
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <string>

namespace velmora {

class App;

class Punte : public QObject {
    Q_OBJECT
  public:
    explicit Punte(App& app, QObject* parinte = nullptr);
    // Waits for the calls in flight; the product ends its process before this could block.
    ~Punte() override;

    // Any thread: reaches the page on the UI thread.
    void TrimiteEveniment(const std::string& nume, const std::string& json);

  public slots:
    // Returns at once; the operation runs on a worker thread and settles with exactly one
    // `raspuns` on the UI thread.
    void cheama(const QString& id, const QString& operatie, const QString& argumenteJson);

  signals:
    void raspuns(const QString& id, bool ok, const QString& json);
    void eveniment(const QString& nume, const QString& json);

  private:
    App& app_;
    // A remote call may wait at the gate and then for its answer (over two minutes), so the
    // pool is wide: a few slow calls must not hold up the quick ones behind them.
    QThreadPool lucratori_;
};

}  // namespace velmora
