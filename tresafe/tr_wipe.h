// Overwriting a typed master password before its memory goes back: the
// prompts and the load path hold it only as long as they need it.
#pragma once

#include "dcp_wipe.h"

#include <QString>

#include <string>

inline void WipeText(std::string& text) {
    DCPFillSecure(text.data(), text.size(), 0);
    text.clear();
}

inline void WipeText(QString& text) {
    // data() detaches: a buffer shared with another string is left to it.
    DCPFillSecure(text.data(), std::size_t(text.size()) * sizeof(QChar), 0);
    text.clear();
}
