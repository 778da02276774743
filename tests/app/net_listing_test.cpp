// Hosted games listed on the local network: without the Avahi daemon the listing says so and does
// nothing else; with one (a private daemon the wrapper script starts) a published game is found.
#include "app/dlg_network.h"
#include "app/net_game.h"
#include "app/net_listing.h"
#include "app_test_support.h"
#include "net/net_wire.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <QSignalSpy>
#include <QtTest>

#include <array>
#include <optional>

namespace {

const QString kNoDaemon =
    QStringLiteral("Games on this network cannot be listed: the Avahi service is not running");

std::array<uint8_t, 32> Fingerprint(uint8_t first) {
    std::array<uint8_t, 32> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(first + 17 * i);
    }
    return bytes;
}

// The dialogs here host or look; no game begins, so the board is never asked for.
class TIdleSeat : public TNetGameSeat {
public:
    TGameState& SeatState() override { return State; }
    TGameOwner& SeatDisplay() override { return Owner; }
    void SeatTaken(const QString&, const QString&) override {}
    void SeatStatus(const QString&) override {}

private:
    TGameState State;
    TGameOwner Owner;
};

} // namespace

class TestNetListing : public QObject {
    Q_OBJECT

private:
    // The private daemon's bus when the wrapper script started one; otherwise none at all, so
    // that whatever the machine runs is never seen. Set before anything reaches the bus.
    bool PrivateDaemon = !qEnvironmentVariableIsEmpty("DRELK_PRIVATE_AVAHI");
    std::optional<apptest::TNoSystemBus> NoBus;

private slots:
    void initTestCase() {
        if (!PrivateDaemon) {
            NoBus.emplace();
        }
    }

    void WithoutADaemonTheListingSaysSoAndEveryCallIsHarmless() {
        if (PrivateDaemon) {
            QSKIP("a daemon is running for this run");
        }
        TNetListing listing;
        QSignalSpy changed(&listing, &TNetListing::changed);
        QVERIFY(!listing.Available());
        QCOMPARE(listing.Problem(), kNoDaemon);
        const auto fingerprint = Fingerprint(3);
        listing.Browse();
        listing.Publish(QStringLiteral("Hana"), 4242, fingerprint.data());
        QTest::qWait(50);
        QVERIFY(!listing.Published());
        listing.Withdraw();
        QVERIFY(listing.Games().isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    void TheShortIdIsTheFingerprintsFirstBytesInHex() {
        const auto fingerprint = Fingerprint(0xa0);
        // 0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5: the seventh byte (0x06) is left out.
        QCOMPARE(TNetListing::ShortId(fingerprint.data()), QStringLiteral("a0b1c2d3e4f5"));
        TListedGame game{QString(), QStringLiteral("Hana"), QStringLiteral("attic"), 1, QString()};
        QCOMPARE(game.Text(), QStringLiteral("Hana on attic"));
    }

    void APublishedGameIsFoundWithItsNamePortAndIdAndGoesWhenWithdrawn() {
        if (!PrivateDaemon) {
            QSKIP("needs the private Avahi daemon that net_listing_avahi_e2e.sh starts");
        }
        TNetListing host;
        TNetListing joiner;
        QVERIFY2(host.Available() && joiner.Available(), qPrintable(host.Problem()));
        joiner.Browse();
        const auto fingerprint = Fingerprint(9);
        const QString name = QStringLiteral("Hana Ōtsuka");
        host.Publish(name, 40123, fingerprint.data());
        QTRY_VERIFY_WITH_TIMEOUT(host.Published(), 10000);
        const auto listed = [&] {
            for (const TListedGame& game : joiner.Games()) {
                if (game.Name == name) {
                    return game;
                }
            }
            return TListedGame{};
        };
        QTRY_VERIFY_WITH_TIMEOUT(!listed().Name.isEmpty(), 10000);
        QCOMPARE(listed().Port, uint16_t{40123});
        QCOMPARE(listed().Id, TNetListing::ShortId(fingerprint.data()));
        QVERIFY(!listed().Host.isEmpty());
        QVERIFY(!listed().Host.endsWith(QStringLiteral(".local")));
        host.Withdraw();
        QTRY_VERIFY_WITH_TIMEOUT(listed().Name.isEmpty(), 10000);
    }

    void TheDialogListsAHostedGameAndHostingPublishesTheCodesPortAndId() {
        if (!PrivateDaemon) {
            QSKIP("needs the private Avahi daemon that net_listing_avahi_e2e.sh starts");
        }
        TIdleSeat seat;
        TNetGame hosting(seat, {}, std::string());
        TNetGame joining(seat, {}, std::string());
        TDlgNetwork host(nullptr, hosting, QStringLiteral("Maple"));
        TDlgNetwork join(nullptr, joining, QStringLiteral("Hana"));
        join.tabs->setCurrentIndex(1);
        join.show();
        QTRY_VERIFY_WITH_TIMEOUT(join.lstGames->count() == 0 && join.lstGames->isVisible() &&
                                     join.lblGamesTitle->isVisible(),
                                 5000);
        QCOMPARE(join.lblGames->text(),
                 QStringLiteral("No game is hosted on this network just now."));
        host.cmdHost->click();
        const auto invitation = DecodeInvitation(host.txtCodeShown->toPlainText().toStdString());
        QVERIFY(invitation.has_value());
        QTRY_COMPARE_WITH_TIMEOUT(join.lstGames->count(), 1, 10000);
        QCOMPARE(join.lstGames->item(0)->text(), QStringLiteral("Maple on drelk-test"));
        QVERIFY(join.lblGames->text().isEmpty());
        // What the network hears of the hosted game is what the code says of it.
        TNetListing look;
        look.Browse();
        QTRY_VERIFY_WITH_TIMEOUT(!look.Games().isEmpty(), 10000);
        QCOMPARE(look.Games()[0].Port, invitation->Port);
        QCOMPARE(look.Games()[0].Id, TNetListing::ShortId(invitation->Fingerprint.data()));
        // Choosing the game says whom to ask; the code itself is still needed.
        join.lstGames->setCurrentRow(0);
        QVERIFY2(join.lblJoinMessage->text().contains(
                     QStringLiteral("Ask Maple for the invitation code")),
                 qPrintable(join.lblJoinMessage->text()));
        // The host gives up: the game leaves the list.
        host.cmdClose->click();
        QTRY_COMPARE_WITH_TIMEOUT(join.lstGames->count(), 0, 10000);
    }
};

QTEST_MAIN(TestNetListing)
#include "net_listing_test.moc"
