#include "tr_text.h"

#include "tr_codepage.h"

std::string UpperAZ(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

int CompareText(const std::string& a, const std::string& b) {
    return UpperAZ(a).compare(UpperAZ(b));
}

QString FromAnsi(const std::string& text) {
    return QString::fromStdString(AnsiToUtf8(text));
}

std::optional<std::string> ToAnsi(const QString& text) {
    return Utf8ToAnsi(text.toStdString());
}

QString PasswordForDisplay(const QString& password, bool shown) {
    if (shown || password.isEmpty())
        return password;
    return QString::fromUtf8(kPasswordMask);
}
