/*
 * Decides whether a system error text may join a German message. The text for the calling thread's
 * locale is compared with the C locale's text, and it is kept only when the two differ and it is
 * well-formed UTF-8. WithReason then adds it after a colon, or ends the sentence with a full stop.
 */
#include "tr_syserror.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

// Checks lead bytes and the number of continuation bytes. Example: "\xC3\xA4" passes, since lead
// C3 asks for one 10xxxxxx byte, while a lone "\xC3" at the end fails.
bool ValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t follow = 0;
        if (c < 0x80)
            follow = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            follow = 1;
        else if ((c & 0xF0) == 0xE0)
            follow = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // The last continuation byte would lie past the end of the text.
        if (i + follow >= text.size() && follow > 0)
            return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

} // namespace

std::string SystemErrorText(int error) {
    // The untranslated text, whatever the process locale says.
    static const locale_t untranslated = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // A null argument only asks for the thread's locale. The global one is not a valid argument to
    // strerror_l, so plain strerror serves that case.
    const locale_t current = ::uselocale(static_cast<locale_t>(nullptr));
    const std::string text =
        current == LC_GLOBAL_LOCALE ? std::string(std::strerror(error)) : std::string(::strerror_l(error, current));
    // Without a C locale there is nothing to compare with, so no text is given.
    if (untranslated == static_cast<locale_t>(nullptr) || text == ::strerror_l(error, untranslated))
        return {};
    return ValidUtf8(text) ? text : std::string();
}

std::string WithReason(const std::string& sentence, int error) {
    const std::string reason = SystemErrorText(error);
    return reason.empty() ? sentence + "." : sentence + ": " + reason;
}
