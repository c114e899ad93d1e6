// The application object of tresafe. Its notify() is the last stop of every
// exception that leaves an event handler: the error is shown to the user and
// the program goes on with the state the failed operation left.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// Headline of the error report.
inline constexpr const char* kErrorHeadline = "Folgender Fehler ist aufgetreten";

// The class name of the exception for the report: the program's own classes
// name themselves, others by their demangled type.
QString ExceptionClassName(const std::exception& error);
// The message of an exception: UTF-8 when it is valid UTF-8, else the bytes
// read as Windows-1252 (the store's own texts).
QString ExceptionMessage(const std::exception& error);
// Class name, two line breaks, message.
QString ErrorReportText(const QString& className, const QString& message);

// Shows the report of an exception (error kind, OK).
void ReportException(const std::exception& error);

class TTresafeApp : public QApplication {
    Q_OBJECT
public:
    TTresafeApp(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

class TSecureText;

// "tresafe FILE PASSWORD": moves the password (argv[2]) into guarded memory,
// converted to the key file's code page, and overwrites the argument in place,
// so the process table and Qt's copy of the arguments never hold it. "-"
// reads it from standard input instead (without echo on a terminal). Call
// before the application object exists. False when no password was given or
// it holds a character no key file can (the prompt asks then).
bool TakeCommandLinePassword(int argc, char** argv, TSecureText& password);

// Runs the function and reports any exception it raises the way the
// application object does; for code that runs outside notify().
void RunReported(const std::function<void()>& action);
