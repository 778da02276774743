// Hosted games listed on the local network: without the Avahi daemon the listing says so and does
// nothing else; with one (a private daemon the wrapper script starts) a published game is found.
#include "app/net_listing.h"
#include "app_test_support.h"

#include <QSignalSpy>
#include <QtTest>

#include <array>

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

} // namespace

class TestNetListing : public QObject {
    Q_OBJECT

private slots:
    void WithoutADaemonTheListingSaysSoAndEveryCallIsHarmless() {
        const apptest::TNoSystemBus noBus;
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
        if (qEnvironmentVariableIsEmpty("DRELK_PRIVATE_AVAHI")) {
            QSKIP("needs the private Avahi daemon that tests/scripts/avahi-listing starts");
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
};

QTEST_MAIN(TestNetListing)
#include "net_listing_test.moc"
