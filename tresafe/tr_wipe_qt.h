// The program's wipe helpers (tr_wipe.h) for Qt's strings.
#pragma once

#include "tr_wipe.h"

#include <QByteArray>
#include <QString>

// data() detaches: a buffer shared with another string is left to it.
inline void Wipe(QString& text) {
    WipeMemory(text.data(), std::size_t(text.size()) * sizeof(QChar));
}

inline void Wipe(QByteArray& bytes) {
    WipeMemory(bytes.data(), std::size_t(bytes.size()));
}

// Zeros, then empty.
inline void WipeText(QString& text) {
    Wipe(text);
    text.clear();
}
