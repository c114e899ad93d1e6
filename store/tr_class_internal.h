// Helpers shared by the collection's units; not part of the store's interface.
#pragma once

#include "tr_class.h"

namespace TrClassDetail {

// Converts a held value from one master key to another.
inline AnsiString Rescramble(const AnsiString& held, std::string_view oldKey, std::string_view newKey) {
    return ScrambleText(ScrambleText(held, oldKey), newKey);
}

// A held text brought to width: the scrambler works per position, so padding
// or cutting the plain text gives the same bytes as far as both reach.
inline AnsiString RefitHeld(const AnsiString& held, int width, std::string_view key) {
    if (static_cast<int>(held.size()) == width)
        return held;
    return ScrambleText(FitText(ScrambleText(held, key), width), key);
}

// PackDate for the setters: refuses what the file cannot hold with a message
// for the user instead of a conversion error.
AnsiString PackStorableDate(TDateTime date);

// A held date of any length, brought to the 3 bytes the file stores.
AnsiString RefitHeldDate(const AnsiString& held, std::string_view key);

// The master key of a collection, a view into its guarded memory: valid until
// the master password changes. An item without a collection scrambles nothing.
std::string_view KeyOf(const TSecretList* list);

// Descriptions and category names match with ASCII letters compared without
// regard to case and every other byte exactly (umlauts keep their case).
AnsiString FoldAscii(std::string_view text);

std::string ToMessage(const AnsiString& text); // Windows-1252 to UTF-8

} // namespace TrClassDetail
