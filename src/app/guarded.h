// Running a step of the window with its errors shown, as the toolkit shows an unhandled error.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <exception>

#include "app/application_title.h"

// An error that escaped a Qt handler would end the program; a step of a command, a click or a
// tick shows it in a message box over parent instead, and the program goes on.
template <typename F>
void RunGuarded(QWidget* parent, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        QMessageBox::critical(parent, ApplicationTitle(), QString::fromUtf8(e.what()));
    }
}
