// The bridge: calls run off the UI thread and each settles exactly once, on the UI thread.
#include "client/fereastra/punte.hpp"

#include <gtest/gtest.h>

#include <QThread>
#include <map>
#include <thread>

#include "client/aplicatie/app.hpp"
#include "client/aplicatie/operatii.hpp"
#include "client/fereastra/qt_test.hpp"

namespace velmora {
namespace {

// One settled answer, and whether `raspuns` was emitted on the application's main thread.
struct Raspuns {
    bool ok;
    QString json;
    bool peFirulUI;
};

class PunteTest : public ::testing::Test {
  protected:
    // Members are built in declaration order: the always-failing store before `app_`, and `app_`
    // before `punte_`, which holds a reference to it.
    PunteTest() : app_({}, depozit_, "") {
        test::aplicatieQt();
        // The operation table is built before any call reaches it.
        ConstruiesteTabelulOperatiilor();
        QObject::connect(
            &punte_, &Punte::raspuns, [this](const QString& id, bool ok, const QString& json) {
                // A multimap, so a second answer for one id is counted instead of overwriting the
                // first.
                raspunsuri_.insert({id, {ok, json, QThread::currentThread() == qApp->thread()}});
            });
    }

    test::DepozitIndisponibil depozit_;
    App app_;
    Punte punte_{app_};
    std::multimap<QString, Raspuns> raspunsuri_;
};

TEST_F(PunteTest, EveryCallSettlesOnceOnTheUiThread) {
    const struct {
        const char* operatie;
        const char* argumente;
        bool ok;
        const char* json;
    } kCazuri[] = {
        {"Cont", "[]", true, "\"\""},
        {"Cont", "", true, "\"\""},
        {"NuExista", "[]", false, "operație necunoscută: NuExista"},
        {"Trimite", "[5]", false, "argumente nevalide pentru Trimite"},
        {"Trimite", "nu e json", false, "argumente nevalide pentru Trimite"},
    };
    // 20 rounds of the 5 cases make 100 calls with ids "runda-i", e.g. "3-2".
    for (int runda = 0; runda < 20; ++runda) {
        for (size_t i = 0; i < std::size(kCazuri); ++i) {
            punte_.cheama(QStringLiteral("%1-%2").arg(runda).arg(i), kCazuri[i].operatie,
                          kCazuri[i].argumente);
        }
    }
    const size_t asteptate = 20 * std::size(kCazuri);
    // Waits up to the default 5000 ms for all answers.
    ASSERT_TRUE(test::ruleazaPana([&] { return raspunsuri_.size() >= asteptate; }));
    // Runs the loop another 100 ms with a condition that never holds, giving any duplicate answer
    // time to arrive before the count is checked.
    test::ruleazaPana([] { return false; }, 100);  // a second answer would arrive by now
    ASSERT_EQ(raspunsuri_.size(), asteptate);
    for (int runda = 0; runda < 20; ++runda) {
        for (size_t i = 0; i < std::size(kCazuri); ++i) {
            const QString id = QStringLiteral("%1-%2").arg(runda).arg(i);
            // Each id must have exactly one answer.
            ASSERT_EQ(raspunsuri_.count(id), 1u) << id.toStdString();
            const Raspuns& r = raspunsuri_.find(id)->second;
            EXPECT_EQ(r.ok, kCazuri[i].ok) << kCazuri[i].operatie;
            EXPECT_EQ(r.json.toStdString(), kCazuri[i].json) << kCazuri[i].operatie;
            EXPECT_TRUE(r.peFirulUI);
        }
    }
}

TEST_F(PunteTest, EventsFromAnyThreadReachThePageOnTheUiThread) {
    std::vector<std::pair<QString, QString>> primite;
    bool toatePeUI = true;
    QObject::connect(&punte_, &Punte::eveniment, [&](const QString& nume, const QString& json) {
        primite.emplace_back(nume, json);
        toatePeUI = toatePeUI && QThread::currentThread() == qApp->thread();
    });
    // One thread's events keep their order: a conversation's pieces of text must not swap.
    std::thread([this] {
        for (int i = 0; i < 10; ++i) {
            // The payload ends in "ă", checked after conversion against QString::fromUtf8 of the
            // same bytes.
            punte_.TrimiteEveniment("velmora:c1", R"({"bucata":")" + std::to_string(i) + "ă\"}");
        }
    }).join();
    ASSERT_TRUE(test::ruleazaPana([&] { return primite.size() >= 10; }));
    ASSERT_EQ(primite.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(primite[i].first, "velmora:c1");
        EXPECT_EQ(primite[i].second,
                  QString::fromUtf8(R"({"bucata":")" + std::to_string(i) + "ă\"}"));
    }
    EXPECT_TRUE(toatePeUI);
}
}  // namespace
}  // namespace velmora
