/*
 * Turns exceptions into a report of class name and message and shows it in a message box, both for
 * the application object's notify and for RunReported. The application object sets its name and
 * the German Qt texts. TakeCommandLinePassword moves a password given on the command line into a
 * TSecureText in the key file's code page and overwrites its traces.
 */
#include "tr_app.h"

#include "tl_lang.h"
#include "tl_msgbx.h"
#include "tr_text.h"
#include "tr_errors.h"
#include "tr_codepage.h"
#include "tr_secretin.h"
#include "tr_secure.h"
#include "tr_wipe.h"

#include <QStringDecoder>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

QString ExceptionClassName(const std::exception& error) {
    // The program's own exception classes report their ClassName instead of their C++ type.
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return QString::fromLatin1(own->ClassName());
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, which the unique_ptr frees; a non-zero status
    // keeps the raw mangled name.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString ExceptionMessage(const std::exception& error) {
    const std::string text = error.what();
    // A stateless decoder, so hasError reflects this text alone.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(text.data(), qsizetype(text.size())));
    if (!utf8.hasError())
        return decoded;
    // Bytes that are not valid UTF-8 are read with FromAnsi instead.
    return FromAnsi(text);
}

QString ErrorReportText(const QString& className, const QString& message) {
    return className + QStringLiteral("\n\n") + message;
}

void ReportException(const std::exception& error) {
    ShowMessageBox(QString::fromUtf8(kErrorHeadline),
                   ErrorReportText(ExceptionClassName(error), ExceptionMessage(error)), mkError, mbOK);
}

void RunReported(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        ReportException(error);
    }
}

TTresafeApp::TTresafeApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("tresafe"));
    // No display name: the platform would append it to every window title,
    // and the titles are the program's own ("Tresoria - Bank.trl").
    InstallGermanQtTexts();
}

bool TTresafeApp::notify(QObject* receiver, QEvent* event) {
    try {
        // An exception is reported here, and false is returned afterwards, so the event counts as
        // not handled.
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportException(error);
    } catch (...) {
        ShowMessageBox(QString::fromUtf8(kErrorHeadline),
                       ErrorReportText(QStringLiteral("Exception"), QStringLiteral("Unbekannter Fehler")),
                       mkError, mbOK);
    }
    return false;
}

bool TakeCommandLinePassword(int argc, char** argv, TSecureText& password) {
    // The password is argv[2]; with fewer than three arguments none was given.
    if (argc < 3)
        return false;
    std::string typed;
    if (std::strcmp(argv[2], "-") == 0) {
        typed = ReadSecretLine(0, stderr, "Masterpasswort: ");
    } else {
        // Reserving the exact length lets assign fill the buffer without growing it, so no freed
        // block is left holding part of the password.
        typed.reserve(std::strlen(argv[2]));
        typed.assign(argv[2]);
        // Overwrites the argument's own bytes, which is what keeps the password out of the process
        // table.
        std::memset(argv[2], 0, std::strlen(argv[2]));
    }
    // Arguments come in the locale's character set, which is UTF-8 here.
    std::optional<AnsiString> ansi = typed.empty() ? std::nullopt : Utf8ToAnsi(typed);
    // The UTF-8 copy is wiped before the check, so it is cleared on the failing path too.
    Wipe(typed);
    if (!ansi)
        return false;
    password.Assign(*ansi);
    Wipe(*ansi);
    return true;
}
