// The game's sounds go through the sound player module, opened at the first sound: the module
// beside the program plays, and a missing module or one of another build is silence, said once.
#include "app/sound_effects.h"
#include "foundation/paths.h"

#include <QRegularExpression>
#include <QTest>

class SoundEffectsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        ProgramPath = AssetPath = std::string(DRELK_RUNTIME_DIR) + "/";
        SoundPath = AssetPath + "wav/";
    }

    void theModuleBesideTheProgramIsOpenedAtTheFirstSound() {
        TSoundEffects sounds;
        sounds.SetOn(true);
        QVERIFY(!sounds.CanPlay());
        // No module is needed for a sound that is not there.
        sounds.Play("nosuch");
        QVERIFY(!sounds.CanPlay());
        QTest::failOnWarning(QRegularExpression(QStringLiteral("silent")));
        sounds.Play("gong");
        QVERIFY(sounds.CanPlay());
        QCOMPARE(sounds.LastFile(), QString::fromStdString(SoundPath + "gong.wav"));
        sounds.Play("ouch");
        sounds.StopAll();
        QCOMPARE(sounds.LastFile(), QString::fromStdString(SoundPath + "ouch.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(!sounds.Loading(), 20000);
    }

    void aModuleThatCannotBeUsedIsSilenceSaidOnce_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/drelk-sound.so")
                                 << QStringLiteral("cannot load /nonexistent/drelk-sound.so");
        QTest::newRow("no module of the game")
            << QStringLiteral("libc.so.6") << QStringLiteral("libc.so.6 has no DrelkSoundModule");
        QTest::newRow("another build")
            << QStringLiteral(STALE_SOUND_MODULE)
            << QStringLiteral(STALE_SOUND_MODULE " belongs to another build of the game");
    }

    void aModuleThatCannotBeUsedIsSilenceSaidOnce() {
        QFETCH(QString, module);
        QFETCH(QString, why);
        TSoundEffects sounds(module.toStdString());
        sounds.SetOn(true);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^drelk: the game is silent: ") +
                                                QRegularExpression::escape(why)));
        sounds.Play("gong");
        QTest::failOnWarning(QRegularExpression(QStringLiteral("silent")));
        sounds.Play("ouch");
        sounds.StopAll();
        QVERIFY(!sounds.CanPlay());
        // What was asked for is still known, as with a sound that cannot be decoded.
        QCOMPARE(sounds.LastFile(), QString::fromStdString(SoundPath + "ouch.wav"));
    }
};

QTEST_GUILESS_MAIN(SoundEffectsTest)
#include "sound_effects_test.moc"
