// The program's entry: from the module start-ups to the end of the event loop.
#include "app/startup.h"

#include "app/application_title.h"
#include "app/dlg_about.h"
#include "app/form_drelk.h"
#include "app/screen_check.h"
#include "app/single_instance.h"
#include "foundation/paths.h"
#include "game/random.h"
#include "platform/display_services.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <vector>

namespace {

// Off unless asked for (QT_LOGGING_RULES="drelk.instance.debug=true"): what the running copy
// does when a later copy wakes it, which no window shows where the compositor cannot bring a
// window forward.
Q_LOGGING_CATEGORY(lcInstance, "drelk.instance", QtWarningMsg)

const char* const kRequiredFiles[] = {"drelk.px8"};

int SignalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    // Only a write is safe here; the event loop reads it and closes the window.
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[0], &byte, 1);
}

// SIGTERM (the session ending) and SIGINT close the window as its close button does, so the
// settings are saved.
void CloseOnTerminationSignals(QWidget& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(SignalPipe[1], &byte, 1);
        QApplication::closeAllWindows();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The window carries the small sizes, which title bars and task lists draw; every one of them is
// decoded and sent to the X server, and the two large ones would cost more than the rest of the
// window. Docks and launchers that want a large icon take it from the installed icon theme.
void SetProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/pictures/drelk_icon_%1.png").arg(size), QSize(size, size));
    }
    QApplication::setWindowIcon(icon);
}

// A Wayland client cannot bring its own window forward; it can ask the compositor to, with a
// token that the launcher of the later copy made. Qt's Wayland support takes the token from the
// environment when the window asks to be activated, and drops it there once used; one that
// finds no use (a compositor without activation) is dropped here, so that no program the game
// opens inherits it.
void BringForward(TFormDrelk& form, const QString& activationToken) {
    const bool handOver = !activationToken.isEmpty() && RunsOnWayland();
    if (activationToken.isEmpty()) {
        qCDebug(lcInstance, "a later copy started; coming forward without an activation token");
    } else {
        qCDebug(lcInstance, "a later copy started; coming forward with its activation token %s%s",
                qUtf8Printable(activationToken), handOver ? "" : " (unused outside Wayland)");
    }
    if (handOver) {
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    }
    form.InstanceMessageReceived();
    if (handOver) {
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
}

} // namespace

bool CheckDisplay() {
    HDC screen = GetDC(nullptr);
    const int32_t depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    if (depth == 1) {
        QMessageBox::critical(nullptr, ApplicationTitle(),
                              QStringLiteral("This program cannot be played on a monochrome "
                                             "display."),
                              QMessageBox::Ok);
        return false;
    }
    if (depth == 4) {
        const auto answer = QMessageBox::warning(
            nullptr, ApplicationTitle(),
            QStringLiteral("This program is designed for a 256-color display. You are running a "
                           "16-color display. This will adversely affect the appearance of the "
                           "graphics used in the game. Continue anyway?"),
            QMessageBox::Yes | QMessageBox::No);
        return answer == QMessageBox::Yes;
    }
    return true;
}

QString MissingFileMessage(const std::string& besideProgram, const std::string& installed) {
    return QStringLiteral("Sorry! Drelk cannot find the needed file \"") +
           QString::fromStdString(besideProgram) + QStringLiteral("\". It is not in \"") +
           QString::fromStdString(installed) + QStringLiteral("\" either.");
}

QString SingleCopyProblemMessage(const QString& problem) {
    return QStringLiteral("Drelk cannot make sure that only one copy of the game runs: %1. "
                          "The game starts anyway.")
        .arg(problem);
}

QString SettingsProblemMessage(const std::string& problem) {
    return QStringLiteral("Drelk cannot save its settings: %1. The players' names, the levels and "
                          "the sound switch will be forgotten when the game closes.")
        .arg(QString::fromStdString(problem));
}

bool CheckRequiredFiles() {
    for (const char* name : kRequiredFiles) {
        if (!QFileInfo(QString::fromStdString(AssetPath + name)).isFile()) {
            const QString text =
                MissingFileMessage(ProgramPath + name, InstalledDataFolder(ProgramPath) + name);
            // Also for a player who started the game from a terminal and closes the box unread.
            std::fprintf(stderr, "drelk: %s\n", text.toLocal8Bit().constData());
            QMessageBox::critical(nullptr, ApplicationTitle(), text, QMessageBox::Ok);
            return false;
        }
    }
    return true;
}

void ShowMainWindow(TFormDrelk& form) {
    if (!form.Created()) {
        // Made even so: it reads its start-up switch.
        form.MakeAboutDialog();
        return;
    }
    // The window opens where the player left it, on a screen that is there now; else centred.
    // Under Wayland the compositor chooses the place.
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr && WindowPlacesKnown()) {
        std::vector<QRect> areas;
        for (const QScreen* screen : QGuiApplication::screens()) {
            areas.push_back(screen->availableGeometry());
        }
        form.move(StartPlace(form.SavedPlace(), form.size(), areas, primary->availableGeometry()));
    }
    form.show();
    // The About box follows once the window is on its way to the screen, so that the box's
    // fonts do not delay it.
    QTimer::singleShot(0, &form, [f = &form] { f->MakeAboutDialog(); });
}

int RunDrelk() {
    try {
        EnsurePaths();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, ApplicationTitle(), QString::fromUtf8(e.what()));
        return 1;
    }
    try {
        RandomizeFromClock();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, ApplicationTitle(), QString::fromUtf8(e.what()));
        return 0;
    }
    // The screen model answers for the depth the game draws in; the real screen must also be
    // one the toolkit can paint on, or every window stays black. No window can say so there.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QString problem = UnsupportedScreenMessage(screen->depth());
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "drelk: %s\n", problem.toLocal8Bit().constData());
            return 1;
        }
    }
    if (!CheckDisplay()) {
        return 0;
    }
    KeepWindowsOnScreen();

    // A copy nobody can see (tests, screenshots) neither holds the lock nor answers for a
    // visible game.
    const QString platform = QGuiApplication::platformName();
    const bool unseen =
        platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    TSingleInstance instance;
    instance.SetActivationToken(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
    if (!unseen) {
        const TSingleInstance::TOutcome outcome = instance.Start();
        if (outcome == TSingleInstance::TOutcome::AnotherCopyRuns) {
            return 0;
        }
        if (outcome == TSingleInstance::TOutcome::Unguarded) {
            const QString text = SingleCopyProblemMessage(instance.Problem());
            std::fprintf(stderr, "drelk: %s\n", text.toLocal8Bit().constData());
            QMessageBox::warning(nullptr, ApplicationTitle(), text, QMessageBox::Ok);
        } else if (!instance.Problem().isEmpty()) {
            std::fprintf(stderr, "drelk: %s\n", instance.Problem().toLocal8Bit().constData());
        }
    }
    if (!CheckRequiredFiles()) {
        if (!unseen) {
            instance.SendInstanceMessage(200);
        }
        return 0;
    }
    // Said once, before the player changes anything that would be lost: a settings file that
    // could not be used and was set aside, or why none can be saved.
    QString text = QString::fromStdString(CheckSettingsFile(std::time(nullptr)));
    if (const std::string problem = text.isEmpty() ? SettingsSaveProblem() : std::string();
        !problem.empty()) {
        text = SettingsProblemMessage(problem);
    }
    if (!text.isEmpty()) {
        std::fprintf(stderr, "drelk: %s\n", text.toLocal8Bit().constData());
        if (!unseen) {
            QMessageBox::warning(nullptr, ApplicationTitle(), text, QMessageBox::Ok);
        }
    }
    QCoreApplication::processEvents();

    auto form = std::make_unique<TFormDrelk>();
    int result = 0;
    if (form->Created()) {
        QObject::connect(&instance, &TSingleInstance::InstanceMessage, form.get(),
                         [f = form.get()](const QString& token) { BringForward(*f, token); });
        CloseOnTerminationSignals(*form);
    }
    ShowMainWindow(*form);
    if (form->Created()) {
        // The icon follows once the window is on its way to the screen.
        QTimer::singleShot(0, form.get(), [] { SetProgramIcon(); });
        result = QApplication::exec();
    }
    form.reset();
    return result;
}
