// The program's entry: from the module start-ups to the end of the event loop.
#include "app/startup.h"

#include "app/application_title.h"
#include "app/dlg_about.h"
#include "app/form_drelk.h"
#include "app/single_instance.h"
#include "foundation/paths.h"
#include "game/random.h"
#include "platform/display_services.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

#include <exception>
#include <memory>

namespace {

const char* const kRequiredFiles[] = {"drelk.px8"};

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

QString MissingFileMessage(const std::string& fullName) {
    return QStringLiteral("Sorry! Drelk cannot find the needed file \"") +
           QString::fromStdString(fullName) + QStringLiteral("\".");
}

bool CheckRequiredFiles() {
    for (const char* name : kRequiredFiles) {
        const std::string fullName = ProgramPath + name;
        if (!QFileInfo(QString::fromStdString(fullName)).isFile()) {
            QMessageBox::critical(nullptr, ApplicationTitle(), MissingFileMessage(fullName),
                                  QMessageBox::Ok);
            return false;
        }
    }
    return true;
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
        StartupFailed = true;
    }
    if (StartupFailed || !CheckDisplay()) {
        return 0;
    }

    TSingleInstance instance;
    if (!instance.TryAcquire() || !CheckRequiredFiles()) {
        instance.SendInstanceMessage();
        return 0;
    }
    instance.Listen();
    QCoreApplication::processEvents();

    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/pictures/drelk_icon_%1.png").arg(size));
    }
    QApplication::setWindowIcon(icon);

    auto form = std::make_unique<TFormDrelk>();
    // The About box belongs to the window, so it opens over it and goes with it.
    DlgAbout = new TDlgAbout(form.get());
    int result = 0;
    if (!StartupFailed) {
        QObject::connect(&instance, &TSingleInstance::InstanceMessage, form.get(),
                         &TFormDrelk::InstanceMessageReceived);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
        }
        form->show();
        result = QApplication::exec();
    }
    form.reset();
    DlgAbout = nullptr;
    return result;
}
